// The page around the intro: the canvas fitted to the window at a whole number of device
// pixels per pixel and centred on the border colour, with every line and control of the
// page beside it, never on it; the site's files loaded with a line that tells how far,
// every failure to start told on the page (a file that stops coming or comes cut short
// with a way to try again); a tap or click as the Esc key; the screen's text for
// assistive technology; the artwork alone for a visitor who asked for less motion; and
// the offer of another run when one has ended.
'use strict';

(function() {
    const stage = document.getElementById('stage');
    const canvas = document.getElementById('screen');
    const status = document.getElementById('status');
    const retry = document.getElementById('retry');
    const beside = document.getElementById('beside');
    const hint = document.getElementById('hint');
    const play = document.getElementById('play');
    const screenText = document.getElementById('screen-text');
    const news = document.getElementById('news');

    let running = false;  // a run is on: taps are keys
    let stopped = false;  // the page could not start the program
    let watch = null;     // the timer that looks for files that have stopped coming

    const picture = '@OXU_PICTURE_FILE@';  // the build writes the picture's name in
    const siteFiles = [picture];
    const siteFileNames = 'index.html, page.js, oxu-intro.js, oxu-intro.wasm and ' + picture;
    const rebuild = 'Build the site again (scripts/web) or copy all five of its files: ' +
                    siteFileNames + '.';
    // A file that brings nothing for this long has stopped coming.
    const stallSeconds = 8;

    // --- The screen and what stands beside it -----------------------------------------

    // The space between the screen and the lines and controls beside it, in CSS pixels.
    const gap = 12;

    // The largest whole number of device pixels per canvas pixel that fits a room of
    // `across` x `down` device pixels, so that every pixel of the canvas is as wide as
    // every other. A room smaller than the canvas shows all of it, smoothly scaled down;
    // so does a dense screen (a phone's) where the whole scale would leave more than a
    // fifth of the room unused: there the screen fills the room, smoothly scaled, as its
    // device pixels are too small for the smoothing to show and a whole scale would make
    // the text too small to read.
    function scaleFor(across, down, ratio) {
        const room = Math.min(across / canvas.width, down / canvas.height);
        const whole = Math.floor(room);
        const smooth = whole < 1 || (ratio >= 2 && whole < 0.8 * room);
        return {scale: smooth ? room : whole, smooth: smooth};
    }

    // Places the canvas, and what is beside it, on the stage. Only the stage's size
    // counts: the canvas lies above the page's layout. A transform places it, on whole
    // device pixels, as lengths of the layout would be rounded to 1/64 of a CSS pixel,
    // which is not a whole number of device pixels at every ratio.
    //
    // The lines and controls beside the screen go below it where the room below the
    // centred screen holds them, else at its side where the room there does; else the
    // screen makes room below it for them.
    function fit() {
        const ratio = window.devicePixelRatio || 1;
        const box = stage.getBoundingClientRect();
        const across = Math.round(box.width * ratio);
        const down = Math.round(box.height * ratio);
        let fitted = scaleFor(across, down, ratio);
        let width = canvas.width * fitted.scale, height = canvas.height * fitted.scale;
        let left = Math.floor((across - width) / 2);
        let top = Math.floor((down - height) / 2);
        if (!beside.hidden) {
            beside.style.width = box.width + 'px';
            const needed = beside.offsetHeight + 2 * gap;
            const sideRoom = (across - width) / 2 / ratio - 2 * gap;
            let sideFits = false;
            if ((down - height) / 2 / ratio < needed && sideRoom > 0) {
                beside.style.width = sideRoom + 'px';
                sideFits = beside.scrollWidth <= beside.clientWidth + 0.5 &&
                           beside.offsetHeight <= box.height - 2 * gap;
            }
            if (sideFits) {
                beside.style.left = (left + width) / ratio + gap + 'px';
                beside.style.top = (box.height - beside.offsetHeight) / 2 + 'px';
            } else {
                beside.style.width = box.width + 'px';
                if ((down - height) / 2 / ratio < needed) {
                    // No room beside the screen: it makes room below it.
                    fitted = scaleFor(across, down - Math.ceil(needed * ratio), ratio);
                    width = canvas.width * fitted.scale;
                    height = canvas.height * fitted.scale;
                    left = Math.floor((across - width) / 2);
                    top = Math.floor((down - height - needed * ratio) / 2);
                }
                beside.style.left = '0px';
                beside.style.top = (top + height) / ratio + gap + 'px';
            }
        }
        canvas.style.width = canvas.width + 'px';
        canvas.style.height = canvas.height + 'px';
        canvas.style.transform = 'translate(' + left / ratio + 'px, ' + top / ratio + 'px) scale(' +
                                 fitted.scale / ratio + ')';
        canvas.classList.toggle('smooth', fitted.smooth);
    }
    window.addEventListener('resize', fit);
    if (window.ResizeObserver) new ResizeObserver(fit).observe(stage);

    // Shows the hint or Play, or neither, beside the screen.
    function showBeside(hintShown, playLabel) {
        hint.hidden = !hintShown;
        play.hidden = !playLabel;
        if (playLabel) play.textContent = playLabel;
        beside.hidden = hint.hidden && play.hidden;
        fit();
    }
    fit();

    // --- Lines and failures ------------------------------------------------------------

    function say(text, failed) {
        if (stopped && !failed) return;
        status.textContent = text;
        status.hidden = !text;
        status.classList.toggle('failed', !!failed);
    }

    // A failure to start: what happened and what to do, in place of the screen, with a
    // way to try again where trying again may help.
    function fail(what, todo, again) {
        if (stopped) return;
        running = false;
        canvas.hidden = true;
        showBeside(false, '');
        say(what + '\n' + todo, true);
        retry.hidden = !again;
        clearInterval(watch);
        stopped = true;
        performance.mark('oxu-failed');
    }
    retry.addEventListener('click', function() { location.reload(); });

    class SiteError extends Error {
        // `again`: trying again may help (the connection, not the site, failed).
        constructor(message, again) {
            super(message);
            this.again = !!again;
        }
    }

    // --- Taps, and the offer to play ------------------------------------------------

    // A tap or click on the screen is the Esc key, pressed where the keyboard's keys go:
    // it ends the marquee, and answers a key prompt.
    const touch = navigator.maxTouchPoints > 0 ||
                  (window.matchMedia && matchMedia('(pointer: coarse)').matches);
    stage.addEventListener('pointerdown', function(event) {
        if (!running || !event.isPrimary || event.button !== 0 || event.target === play) return;
        event.preventDefault();
        window.dispatchEvent(new KeyboardEvent('keydown', {
            key: 'Escape', code: 'Escape', keyCode: 27, bubbles: true, cancelable: true,
        }));
    });

    function offerPlay(label) {
        running = false;
        showBeside(false, label);
        play.focus();
    }
    play.addEventListener('click', function() {
        running = true;
        showBeside(touch, '');
        window.Module.playAgain();
    });

    if (location.protocol === 'file:') {
        fail('The intro cannot start from a file on this computer: the browser does not ' +
                 'let a page opened that way read the files beside it.',
             'Serve the folder instead: scripts/web, or any static file server (for ' +
                 'example python3 -m http.server in the folder), and open the address it gives.');
        return;
    }
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
        fail('This browser cannot run WebAssembly, which the intro is made of.',
             'Open the page in a current browser, or turn WebAssembly on in this one.');
        return;
    }

    // --- Loading -------------------------------------------------------------------------

    const kb = function(bytes) { return Math.round(bytes / 1024); };

    // Each file's transfer: its size where the server tells it, the bytes come so far
    // and when the last of them came.
    const transfers = [];
    function progress() {
        const counted = transfers.filter(function(t) { return t.counted; });
        const got = counted.reduce(function(sum, t) { return sum + t.loaded; }, 0);
        const known = counted.every(function(t) { return t.size > 0; });
        const total = counted.reduce(function(sum, t) { return sum + t.size; }, 0);
        say(known && got <= total ? 'Loading the intro: ' + kb(got) + ' of ' + kb(total) + ' KB'
                                  : 'Loading the intro: ' + kb(got) + ' KB');
    }
    function cameSoFar(transfer) {
        return transfer.size > 0 ? kb(transfer.loaded) + ' of ' + kb(transfer.size) + ' KB'
                                 : kb(transfer.loaded) + ' KB';
    }

    // A file that brings nothing for a while is told, with a way to try again; if it
    // comes on after all, the loading goes on.
    let stalled = null;
    watch = setInterval(function() {
        const now = performance.now();
        const late = transfers.find(function(t) {
            return !t.done && now - t.lastCame >= stallSeconds * 1000;
        });
        if (stopped || late === stalled) return;
        stalled = late || null;
        retry.hidden = !stalled;
        if (!stalled) {
            progress();
            return;
        }
        say(stalled.name + ' has stopped coming: ' +
            (stalled.answered ? cameSoFar(stalled) + ' came, then nothing'
                              : 'the server took the request and has sent nothing') +
            ' for ' + stallSeconds + ' seconds.\nTry again, or wait: it may yet come.');
        performance.mark('oxu-stalled');
    }, 1000);

    // The bytes of a file of the site. `counted`: the loading line counts it. A failure
    // is a SiteError that names the file.
    function load(name, counted) {
        const transfer = {name: name, counted: counted, size: 0, loaded: 0,
                          lastCame: performance.now(), answered: false, done: false};
        transfers.push(transfer);
        const cut = function() {
            return new SiteError(name + ' was cut short: ' + cameSoFar(transfer) +
                                 ' came, then the connection closed.', true);
        };
        const finish = function(bytes) {
            transfer.done = true;
            return bytes;
        };
        return fetch(name, {cache: 'no-cache'}).then(function(response) {
            transfer.answered = true;
            transfer.lastCame = performance.now();
            if (!response.ok) {
                throw new SiteError(name + ' could not be loaded: the server answered ' +
                                    (response.status + ' ' + response.statusText).trim() + '.');
            }
            // A compressed answer's length is not the length of what it brings.
            if (!response.headers.get('Content-Encoding'))
                transfer.size = Number(response.headers.get('Content-Length')) || 0;
            if (!response.body || !response.body.getReader) {
                return response.arrayBuffer().then(finish, function() { throw cut(); });
            }
            const reader = response.body.getReader();
            const chunks = [];
            function next() {
                return reader.read().then(function(part) {
                    if (part.done) {
                        if (transfer.size > 0 && transfer.loaded < transfer.size) throw cut();
                        const bytes = new Uint8Array(transfer.loaded);
                        let at = 0;
                        for (const chunk of chunks) {
                            bytes.set(chunk, at);
                            at += chunk.length;
                        }
                        return finish(bytes.buffer);
                    }
                    chunks.push(part.value);
                    transfer.loaded += part.value.length;
                    transfer.lastCame = performance.now();
                    if (counted && !stalled) progress();
                    return next();
                }, function() { throw cut(); });
            }
            return next();
        }, function() {
            throw new SiteError(name + ' could not be loaded: the server did not answer.', true);
        }).catch(function(error) {
            transfer.done = true;
            throw error;
        });
    }

    // The program's own files: what cannot be had is missing, and the program tells so.
    const requests = {};
    for (const name of siteFiles)
        requests[name] = load(name, false).catch(function() { return null; });

    // The screen's text, one element a line.
    function showScreenText(text) {
        const lines = text ? text.split('\n') : [];
        while (screenText.childNodes.length > lines.length) screenText.lastChild.remove();
        lines.forEach(function(line, i) {
            let element = screenText.childNodes[i];
            if (!element) element = screenText.appendChild(document.createElement('p'));
            if (element.textContent !== line) element.textContent = line;
        });
    }

    window.Module = {
        canvas: canvas,
        siteFiles: siteFiles,
        siteRequests: requests,
        startStill: !!(window.matchMedia && matchMedia('(prefers-reduced-motion: reduce)').matches),
        onFirstFrame: function() {
            clearInterval(watch);
            say('');
            retry.hidden = true;
            canvas.classList.remove('waiting');
            showBeside(touch && running, '');
            performance.mark('oxu-first-frame');
        },
        onScreenSize: fit,
        onBorder: function(colour) { document.body.style.background = colour; },
        onStill: function() {
            offerPlay('Play');
            performance.mark('oxu-still');
        },
        onEnd: function() { offerPlay('Play again'); },
        onScreenText: showScreenText,
        onNews: function(text) {
            const line = document.createElement('p');
            line.textContent = text;
            news.appendChild(line);
            while (news.childNodes.length > 20) news.removeChild(news.firstChild);
        },
        onAbort: function(what) {
            fail('The intro stopped: ' + what + '.',
                 'Reload the page. If it stops again, the site is damaged: ' + rebuild);
        },
    };
    running = !window.Module.startStill;

    say('Loading the intro');
    Promise.all([load('oxu-intro.js', true), load('oxu-intro.wasm', true)]).then(function(files) {
        const wasm = new Uint8Array(files[1]);
        if (!WebAssembly.validate(wasm))
            throw new SiteError('oxu-intro.wasm is damaged: it is no WebAssembly module.');
        window.Module.wasmBinary = wasm;
        say('Starting the intro');
        const script = new TextDecoder().decode(files[0]) + '\n//# sourceURL=oxu-intro.js';
        try {
            (0, eval)(script);
        } catch (error) {
            throw new SiteError('oxu-intro.js is damaged: it does not run (' + error + ').');
        }
    }).catch(function(error) {
        if (error instanceof SiteError) {
            fail(error.message,
                 error.again ? 'Try again; if it fails again, the server or the connection to ' +
                                   'it is at fault.'
                             : rebuild,
                 error.again);
        } else {
            fail('The intro could not start: ' + error + '.', 'Reload the page. ' + rebuild);
        }
    });
})();
