// The page side of the web machine (see BrowserPage.h): the canvas it paints, the key
// handler that fills its keyboard buffer, the waits that give the browser its turn, the
// site's files fetched into the in-memory file system, and the offer of another run.
//
// The page names its canvas and files on the Module object before the script loads:
//   Module.canvas        the <canvas> to paint (640 x 400 for the 80 x 25 text page)
//   Module.siteFiles     names of the files beside the page that the program reads
//   Module.siteRequests  optional: fetches of those files the page started early
//   Module.startStill    optional: true to show the artwork alone before the first run
// and may listen for the machine's news:
//   Module.onFirstFrame()    the canvas shows the program's first picture
//   Module.onBorder(css)     the border colour changed
//   Module.onEnd(exitCode)   the run has ended; Module.playAgain() starts another
//   Module.onStill()         the artwork stands before the first run; playAgain() plays
//   Module.onScreenText(t)   the screen's text as it stands now, lines ended by newlines
//   Module.onNews(text)      a text that has come to count on the screen, said once
// and may read Module.waitsForVisitor: true while the machine waits for a key or for
// Play, which only the visitor can give.
mergeInto(LibraryManager.library, {
    $OxuPage: {
        context: null,
        image: null,       // the ImageData over the machine's pixels
        imageAt: 0,
        wakeUp: null,      // ends the wait in progress
        timer: null,
        replayAsked: false,
        framesShown: 0,

        wake: function() {
            Module.waitsForVisitor = false;
            if (OxuPage.timer !== null) clearTimeout(OxuPage.timer);
            OxuPage.timer = null;
            const wakeUp = OxuPage.wakeUp;
            OxuPage.wakeUp = null;
            if (wakeUp) wakeUp();
        },

        modifiers: function(event) {
            return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
                   (event.getModifierState && event.getModifierState('AltGraph') ? 8 : 0) |
                   (event.metaKey ? 16 : 0);
        },

        // A string copied to the stack for a call into the machine.
        onStack: function(text) {
            const size = lengthBytesUTF8(text) + 1;
            const at = stackAlloc(size);
            stringToUTF8(text, at, size);
            return at;
        },

        keyDown: function(event) {
            const stack = stackSave();
            let taken;
            try {
                taken = _oxu_web_key_down(OxuPage.onStack(event.code || ''),
                                          OxuPage.onStack(event.key || ''),
                                          OxuPage.modifiers(event));
            } finally {
                stackRestore(stack);
            }
            if (taken) event.preventDefault();
            OxuPage.wake();
        },
    },

    oxu_page_start__deps: ['$OxuPage'],
    oxu_page_start: function() {
        // A desynchronized canvas shows its updates without a frame of the page's own: a
        // marquee frame costs the browser half the processor time.
        OxuPage.context = Module.canvas.getContext('2d', {alpha: false, desynchronized: true});
        window.addEventListener('keydown', OxuPage.keyDown, true);
        Module.playAgain = function() {
            OxuPage.replayAsked = true;
            OxuPage.wake();
        };
    },

    oxu_page_show__deps: ['$OxuPage'],
    oxu_page_show: function(rgba, width, height, spans, count) {
        const canvas = Module.canvas;
        if (canvas.width !== width || canvas.height !== height) {
            canvas.width = width;
            canvas.height = height;
        }
        // A view of the machine's pixels (its memory does not grow, so the view stays
        // good): putImageData copies only each span's cells.
        if (!OxuPage.image || OxuPage.imageAt !== rgba || OxuPage.image.width !== width ||
            OxuPage.image.height !== height) {
            OxuPage.image = new ImageData(
                new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
            OxuPage.imageAt = rgba;
        }
        const image = OxuPage.image;
        for (let i = 0; i < count; ++i) {
            const row = HEAP32[(spans >> 2) + 3 * i];
            const first = HEAP32[(spans >> 2) + 3 * i + 1];
            const last = HEAP32[(spans >> 2) + 3 * i + 2];
            OxuPage.context.putImageData(image, 0, 0, first * 8, row * 16, (last - first + 1) * 8, 16);
        }
        if (OxuPage.framesShown++ === 0 && Module.onFirstFrame) Module.onFirstFrame();
    },

    oxu_page_border: function(red, green, blue) {
        if (Module.onBorder) Module.onBorder('rgb(' + red + ',' + green + ',' + blue + ')');
    },

    oxu_page_wait__deps: ['$OxuPage'],
    oxu_page_wait: function(milliseconds, forVisitor) {
        return Asyncify.handleSleep(function(wakeUp) {
            OxuPage.wakeUp = wakeUp;
            // Only a key, a tap or Play moves the machine on; a timer only redraws a blink.
            Module.waitsForVisitor = !!forVisitor;
            if (milliseconds >= 0) {
                OxuPage.timer = setTimeout(function() {
                    OxuPage.timer = null;
                    OxuPage.wake();
                }, milliseconds);
            }
        });
    },

    oxu_page_fetch_files__deps: ['$FS'],
    oxu_page_fetch_files: function() {
        return Asyncify.handleSleep(function(wakeUp) {
            const names = Module.siteFiles || [];
            const early = Module.siteRequests || {};
            Module.siteRequests = null;  // the next run fetches afresh
            Promise.all(names.map(function(name) {
                const request = early[name] || fetch(name, {cache: 'no-cache'});
                return request
                    .then(function(response) { return response.ok ? response.arrayBuffer() : null; })
                    .catch(function() { return null; })
                    .then(function(bytes) {
                        try { FS.unlink(name); } catch (missing) {}
                        if (bytes) FS.writeFile(name, new Uint8Array(bytes));
                    });
            })).then(function() { wakeUp(); });
        });
    },

    oxu_page_ended__deps: ['$OxuPage'],
    oxu_page_ended: function(exitCode) {
        OxuPage.replayAsked = false;
        if (Module.onEnd) Module.onEnd(exitCode);
    },

    oxu_page_starts_still: function() {
        return Module.startStill ? 1 : 0;
    },

    oxu_page_still: function() {
        if (Module.onStill) Module.onStill();
    },

    oxu_page_text: function(text) {
        if (Module.onScreenText) Module.onScreenText(UTF8ToString(text));
    },

    oxu_page_news: function(text) {
        if (Module.onNews) Module.onNews(UTF8ToString(text));
    },

    oxu_page_replay_asked__deps: ['$OxuPage'],
    oxu_page_replay_asked: function() {
        const asked = OxuPage.replayAsked;
        OxuPage.replayAsked = false;
        return asked ? 1 : 0;
    },
});
