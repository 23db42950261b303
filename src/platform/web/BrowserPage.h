// The page the web machine runs in, as the machine reaches it: the functions of
// BrowserPage.js, which draw on the page's canvas, give the browser its turn, fetch the
// site's files and offer another run.
#pragma once

#include <cstdint>

extern "C" {

// Installs the page's key handler and readies its canvas; once, before the first run.
void oxu_page_start();

// Copies a rectangle of an RGBA picture of `width` x `height` pixels to the canvas: the
// `across` x `down` pixels from (`left`, `top`).
void oxu_page_show(const std::uint8_t* rgba, int width, int height, int left, int top, int across,
                   int down);

// The colour around the canvas, the display's border.
void oxu_page_border(int red, int green, int blue);

// Gives the browser its turn until `milliseconds` have passed (without end when
// negative), a key has come or another run was asked for. `forVisitor`: the machine
// waits for a key or for Play, its timer only redraws (the page may tell).
void oxu_page_wait(int milliseconds, int forVisitor);

// Fetches the site's files from beside the page into the in-memory file system; a
// file that is missing there or cannot be fetched is left out.
void oxu_page_fetch_files();

// The run has ended with `exitCode`: the page offers another run.
void oxu_page_ended(int exitCode);

// Whether another run was asked for since the last end.
int oxu_page_replay_asked();

// Whether the page asks for the artwork alone before the first run, with an offer to
// play (for a visitor who asked for less motion).
int oxu_page_starts_still();

// The artwork stands before the first run: the page offers to play.
void oxu_page_still();

// The screen's text as it stands now, lines ended by newlines, UTF-8.
void oxu_page_text(const char* text);

// A text that has come to count on the screen, to be said once.
void oxu_page_news(const char* text);
}
