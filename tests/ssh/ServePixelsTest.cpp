// The intro served over SSH to a viewer in a terminal that draws images: the round's
// pixel questions reach the viewer's terminal through sshd's pseudo-terminal and its
// answers come back, the window's size in pixels (which ssh sends with the window's
// cells) reaches the intro, and the viewer's terminal shows the VGA's dots as the
// recorder draws them; Esc leaves no image behind, the credits as text.
#include <gtest/gtest.h>

#include <memory>

#include "tools/RecordSupport.h"

#include "ServeTesting.h"

namespace {

using namespace std::chrono_literals;
using oxu::platform::Rgb;
using oxu::test::ImagesDrawn;
using oxu::test::ImageTerminal;
using oxu::test::ServeProcess;
using oxu::test::SshViewer;
using oxu::test::XtermScreen;
using namespace oxu::test::serving;
namespace rec = oxu::tools::testing;

struct Viewer {
    const char* name;
    ImagesDrawn images;
    const char* term;
    // Where the picture must show, worked out by hand: its scale and top left.
    int scale, left, top;
};

// Whether the image terminal shows the artwork above the animation row as `picture` has
// it, at the scale and place; within 2 of a channel (sixel colours are percentages).
bool showsArtwork(const ImageTerminal& t, const oxu::tools::RgbImage& picture, const Viewer& v) {
    const std::vector<Rgb> shown = t.screen();
    for (int y = 0; y < 20 * 16 * v.scale; ++y)
        for (int x = 0; x < picture.width() * v.scale; ++x) {
            const Rgb want = picture.at(x / v.scale, y / v.scale);
            const Rgb got = shown[std::size_t((v.top + y) * t.width() + v.left + x)];
            if (std::abs(want.red - got.red) > 2 || std::abs(want.green - got.green) > 2 ||
                std::abs(want.blue - got.blue) > 2)
                return false;
        }
    return true;
}

TEST(ServePixels, AViewerInATerminalThatDrawsImagesGetsTheVgasDots) {
    REQUIRE_SERVING();
    const std::vector<rec::RecordedState> states = rec::replayRecord(rec::shippedRun().record);
    const oxu::tools::RgbImage picture = rec::pictureOf(rec::stateAt(states, 500), true);
    const Viewer viewers[] = {
        {"kitty", {ImagesDrawn::Kitty, 80, 25, 9, 16}, "xterm-kitty", 1, 0, 0},
        // Its cell from the kernel's window size alone, which ssh gave sshd's terminal.
        {"kitty telling no pixel size",
         {ImagesDrawn::Kitty, 80, 25, 18, 32, false},
         "xterm-kitty",
         2,
         0,
         0},
        // Sixel keeps off the last row: 26 rows of 16 leave 410 pixels, the picture centred.
        {"xterm as a VT340", {ImagesDrawn::XtermVt340, 80, 27, 9, 16}, "xterm", 1, 0, 5},
    };
    ServeProcess server(serveOptions());
    std::vector<std::unique_ptr<SshViewer>> sessions;
    for (const Viewer& v : viewers)
        sessions.push_back(std::make_unique<SshViewer>(
            server.port(), std::vector<std::string>{}, std::vector<std::string>{},
            std::vector<std::string>{std::string("TERM=") + v.term}, SshViewer::Watch{}, v.images));
    for (std::size_t i = 0; i < std::size(viewers); ++i) {
        SCOPED_TRACE(viewers[i].name);
        SshViewer& viewer = *sessions[i];
        const bool drawn = waitFor(
            [&] {
                return viewer.onScreen([&](const XtermScreen& s) {
                    return s.images()->kittyImages() + s.images()->sixelPixels() > 0 &&
                           showsArtwork(*s.images(), picture, viewers[i]);
                });
            },
            30s);
        EXPECT_TRUE(drawn) << viewer.process().transcript().substr(0, 600);
    }
    // Esc ends the marquee.
    for (auto& viewer : sessions)
        viewer->process().type("\x1b");
    for (std::size_t i = 0; i < std::size(viewers); ++i) {
        SCOPED_TRACE(viewers[i].name);
        SshViewer& viewer = *sessions[i];
        EXPECT_TRUE(exitedWith(0, viewer.process().waitEnd(30s))) << "the connection closes";
        viewer.onScreen([&](const XtermScreen& s) {
            EXPECT_EQ(s.imageProblems(), "");
            EXPECT_EQ(s.images()->kittyImages(), 0u);
            EXPECT_EQ(s.images()->sixelPixels(), 0u);
            // The credits, as text, where the images were.
            EXPECT_EQ(s.row(1), U"artwork by fen mirow [oxu]");
            EXPECT_EQ(s.row(2), U"coded by ombrelux [oxu]");
            return 0;
        });
    }
}

}  // namespace
