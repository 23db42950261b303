// The page side of the web machine (see BrowserPage.h): the canvas it paints, the key
// handler that fills its keyboard buffer, the waits that give the browser its turn, the
// site's files fetched into the in-memory file system, and the offer of another run.
//
// The page names its canvas and files on the Module object before the script loads:
//   Module.canvas        the <canvas> to paint; the machine gives it the size of its
//                        display's dots (720 x 400 for the 80 x 25 text page)
//   Module.siteFiles     names of the files beside the page that the program reads
//   Module.siteRequests  optional: for each of those names, a promise of its bytes (an
//                        ArrayBuffer, or null for a file that cannot be had) that the
//                        page started early
//   Module.startStill    optional: true to show the artwork alone before the first run
// and may listen for the machine's news:
//   Module.onFirstFrame()    the canvas shows the program's first picture
//   Module.onScreenSize()    the canvas has taken another size (before the first frame's
//                            news, and whenever the display's size changes)
//   Module.onBorder(css)     the border colour changed
//   Module.onEnd(exitCode)   the run has ended; Module.playAgain() starts another
//   Module.onStill()         the artwork stands before the first run; playAgain() plays
//   Module.onScreenText(t)   the screen's text as it stands now, lines ended by newlines
//   Module.onNews(text)      a text that has come to count on the screen, said once
// and may read Module.waitsForVisitor: true while the machine waits for a key or for
// Play, which only the visitor can give; Module.framesShown: the pictures shown so far.
//
// A marquee frame makes no garbage here: the wait saves the machine's stack in one
// block kept for every wait, and its timer and wake-up are functions made once.
mergeInto(LibraryManager.library, {
    $OxuPage__deps: ['$OxuModifierBits', 'malloc'],
    $OxuPage: {
        context: null,
        image: null,  // the ImageData over the machine's pixels
        imageAt: 0,
        timer: null,
        replayAsked: false,
        framesShown: 0,
        sleepData: 0,       // the block the machine's stack is saved in while it waits
        sleeping: false,
        wakesOnKey: false,  // the wait ends on a key, a tap or Play (not a file fetch)
        fetchTimeout: 20000,  // a file of the site that stops coming this long is missing

        // Saves the machine's stack and leaves it, for wake() to come back to; the import
        // that calls this is called again then, and this returns false: the wait is over.
        sleep: function() {
            if (Asyncify.state === Asyncify.State.Rewinding) {
                Asyncify.state = Asyncify.State.Normal;
                Module['_asyncify_stop_rewind']();
                Asyncify.currData = null;
                return false;
            }
            if (!OxuPage.sleepData) OxuPage.sleepData = _malloc(12 + Asyncify.StackSize);
            const data = OxuPage.sleepData;
            Asyncify.setDataHeader(data, data + 12, Asyncify.StackSize);
            Asyncify.setDataRewindFunc(data);
            Asyncify.currData = data;
            Asyncify.state = Asyncify.State.Unwinding;
            Module['_asyncify_start_unwind'](data);
            OxuPage.sleeping = true;
            return true;
        },

        // Ends the wait in progress: the machine runs on until its next wait.
        wake: function() {
            Module.waitsForVisitor = false;
            if (OxuPage.timer !== null) clearTimeout(OxuPage.timer);
            OxuPage.timer = null;
            if (!OxuPage.sleeping) return;
            OxuPage.sleeping = false;
            OxuPage.wakesOnKey = false;
            Asyncify.state = Asyncify.State.Rewinding;
            Module['_asyncify_start_rewind'](OxuPage.sleepData);
            Asyncify.doRewind(OxuPage.sleepData);
        },

        timeUp: function() {
            OxuPage.timer = null;
            OxuPage.wake();
        },

        modifiers: function(event) {
            const bits = OxuModifierBits;
            return (event.shiftKey ? bits.shift : 0) | (event.ctrlKey ? bits.ctrl : 0) |
                   (event.altKey ? bits.alt : 0) |
                   (event.getModifierState && event.getModifierState('AltGraph') ? bits.altGraph
                                                                                 : 0) |
                   (event.metaKey ? bits.meta : 0);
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
            if (OxuPage.wakesOnKey) OxuPage.wake();
        },

        // The bytes of a site file, or null when it cannot be had: missing, cut short, or
        // stopped coming.
        fetchFile: function(name) {
            const abort = typeof AbortController === 'function' ? new AbortController() : null;
            const timer = abort && setTimeout(function() { abort.abort(); }, OxuPage.fetchTimeout);
            return fetch(name, {cache: 'no-cache', signal: abort ? abort.signal : undefined})
                .then(function(response) { return response.ok ? response.arrayBuffer() : null; })
                .catch(function() { return null; })
                .then(function(bytes) {
                    clearTimeout(timer);
                    return bytes;
                });
        },
    },

    oxu_page_start__deps: ['$OxuPage'],
    oxu_page_start: function() {
        // A desynchronized canvas shows its updates without a frame of the page's own: a
        // marquee frame costs the browser half the processor time.
        OxuPage.context = Module.canvas.getContext('2d', {alpha: false, desynchronized: true});
        window.addEventListener('keydown', OxuPage.keyDown, true);
        Module.playAgain = function() {
            if (!OxuPage.wakesOnKey) return;
            OxuPage.replayAsked = true;
            OxuPage.wake();
        };
    },

    oxu_page_show__deps: ['$OxuPage'],
    oxu_page_show: function(rgba, width, height, left, top, across, down) {
        const canvas = Module.canvas;
        if (canvas.width !== width || canvas.height !== height) {
            canvas.width = width;
            canvas.height = height;
            if (Module.onScreenSize) Module.onScreenSize();
        }
        // A view of the machine's pixels (its memory does not grow, so the view stays
        // good), of which putImageData copies the rectangle alone.
        if (!OxuPage.image || OxuPage.imageAt !== rgba || OxuPage.image.width !== width ||
            OxuPage.image.height !== height) {
            OxuPage.image = new ImageData(
                new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
            OxuPage.imageAt = rgba;
        }
        OxuPage.context.putImageData(OxuPage.image, 0, 0, left, top, across, down);
        Module.framesShown = ++OxuPage.framesShown;
        if (OxuPage.framesShown === 1 && Module.onFirstFrame) Module.onFirstFrame();
    },

    oxu_page_border: function(red, green, blue) {
        if (Module.onBorder) Module.onBorder('rgb(' + red + ',' + green + ',' + blue + ')');
    },

    oxu_page_wait__deps: ['$OxuPage'],
    oxu_page_wait: function(milliseconds, forVisitor) {
        if (!OxuPage.sleep()) return;
        // Only a key, a tap or Play moves the machine on; a timer only redraws a blink.
        OxuPage.wakesOnKey = true;
        Module.waitsForVisitor = !!forVisitor;
        if (milliseconds >= 0) OxuPage.timer = setTimeout(OxuPage.timeUp, milliseconds);
    },

    oxu_page_fetch_files__deps: ['$OxuPage', '$FS'],
    oxu_page_fetch_files: function() {
        if (!OxuPage.sleep()) return;
        const names = Module.siteFiles || [];
        const early = Module.siteRequests || {};
        Module.siteRequests = null;  // the next run fetches afresh
        Promise.all(names.map(function(name) {
            return (early[name] || OxuPage.fetchFile(name)).then(function(bytes) {
                try { FS.unlink(name); } catch (missing) {}
                if (bytes) FS.writeFile(name, new Uint8Array(bytes));
            });
        })).then(OxuPage.wake);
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
