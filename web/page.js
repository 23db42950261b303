// The page around the intro: the canvas fitted to the window at a whole number of device
// pixels per pixel and centred on the border colour, the site's files loaded with a line
// that tells how far, every failure to start told on the page, a tap or click as the Esc
// key, the screen's text for assistive technology, the artwork alone for a visitor who
// asked for less motion, and the offer of another run when one has ended.
'use strict';

(function() {
    const stage = document.getElementById('stage');
    const canvas = document.getElementById('screen');
    const status = document.getElementById('status');
    const hint = document.getElementById('hint');
    const play = document.getElementById('play');
    const screenText = document.getElementById('screen-text');
    const news = document.getElementById('news');

    let running = false;  // a run is on: taps are keys
    let stopped = false;  // the page could not start the program

    const siteFiles = ['ZOVIVAV.DAT'];
    const siteFileNames = 'index.html, page.js, oxu-intro.js, oxu-intro.wasm and ZOVIVAV.DAT';
    const rebuild = 'Build the site again (scripts/web) or copy all five of its files: ' +
                    siteFileNames + '.';

    // The largest whole number of device pixels per canvas pixel that fits the stage,
    // the canvas placed on whole device pixels so that every pixel of it is as wide as
    // every other. A stage smaller than the canvas shows all of it, smoothly scaled down;
    // so does a dense screen (a phone's) where the whole scale would leave more than a
    // fifth of the room unused: there the screen fills the room, smoothly scaled, as
    // its device pixels are too small for the smoothing to show and a whole scale would
    // make the text too small to read.
    // Only the stage's size counts: the canvas lies above the page's layout. A transform
    // places it, as lengths of the layout would be rounded to 1/64 of a CSS pixel, which
    // is not a whole number of device pixels at every ratio.
    function fit() {
        const ratio = window.devicePixelRatio || 1;
        const box = stage.getBoundingClientRect();
        const across = Math.round(box.width * ratio);
        const down = Math.round(box.height * ratio);
        const room = Math.min(across / canvas.width, down / canvas.height);
        const whole = Math.floor(room);
        const smooth = whole < 1 || (ratio >= 2 && whole < 0.8 * room);
        const scale = smooth ? room : whole;
        const left = Math.floor((across - canvas.width * scale) / 2);
        const top = Math.floor((down - canvas.height * scale) / 2);
        canvas.style.width = canvas.width + 'px';
        canvas.style.height = canvas.height + 'px';
        canvas.style.transform = 'translate(' + left / ratio + 'px, ' + top / ratio + 'px) scale(' +
                                 scale / ratio + ')';
        canvas.classList.toggle('smooth', smooth);
    }
    window.addEventListener('resize', fit);
    if (window.ResizeObserver) new ResizeObserver(fit).observe(stage);
    fit();

    function say(text, failed) {
        if (stopped && !failed) return;
        status.textContent = text;
        status.hidden = !text;
        status.classList.toggle('failed', !!failed);
    }

    // A failure to start: what happened and what to do, in place of the screen.
    function fail(what, todo) {
        if (stopped) return;
        running = false;
        hint.hidden = true;
        play.hidden = true;
        canvas.hidden = true;
        say(what + '\n' + todo, true);
        stopped = true;
        performance.mark('oxu-failed');
    }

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
        hint.hidden = true;
        play.textContent = label;
        play.hidden = false;
        play.focus();
    }
    play.addEventListener('click', function() {
        play.hidden = true;
        running = true;
        hint.hidden = !touch;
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

    const requests = {};
    for (const name of siteFiles) requests[name] = fetch(name, {cache: 'no-cache'});

    // The program's two files, fetched with a line that tells how far they have come.
    const sizes = {};
    const loaded = {};
    function progress() {
        const names = Object.keys(sizes);
        const kb = function(bytes) { return Math.round(bytes / 1024); };
        const got = names.reduce(function(sum, name) { return sum + loaded[name]; }, 0);
        const known = names.every(function(name) { return sizes[name] > 0; });
        const total = names.reduce(function(sum, name) { return sum + sizes[name]; }, 0);
        say(known && got <= total ? 'Loading the intro: ' + kb(got) + ' of ' + kb(total) + ' KB'
                                  : 'Loading the intro: ' + kb(got) + ' KB');
    }

    class SiteError extends Error {}
    function load(name) {
        sizes[name] = 0;
        loaded[name] = 0;
        return fetch(name, {cache: 'no-cache'}).then(function(response) {
            if (!response.ok) {
                throw new SiteError(name + ' could not be loaded: the server answered ' +
                                    (response.status + ' ' + response.statusText).trim() + '.');
            }
            // A compressed answer's length is not the length of what it brings.
            if (!response.headers.get('Content-Encoding'))
                sizes[name] = Number(response.headers.get('Content-Length')) || 0;
            if (!response.body || !response.body.getReader) return response.arrayBuffer();
            const reader = response.body.getReader();
            const chunks = [];
            function next() {
                return reader.read().then(function(part) {
                    if (part.done) {
                        const bytes = new Uint8Array(loaded[name]);
                        let at = 0;
                        for (const chunk of chunks) {
                            bytes.set(chunk, at);
                            at += chunk.length;
                        }
                        return bytes.buffer;
                    }
                    chunks.push(part.value);
                    loaded[name] += part.value.length;
                    progress();
                    return next();
                });
            }
            return next();
        }, function() {
            throw new SiteError(name + ' could not be loaded: the server did not answer.');
        });
    }

    window.Module = {
        canvas: canvas,
        siteFiles: siteFiles,
        siteRequests: requests,
        startStill: !!(window.matchMedia && matchMedia('(prefers-reduced-motion: reduce)').matches),
        onFirstFrame: function() {
            fit();
            say('');
            hint.hidden = !(touch && running);
            performance.mark('oxu-first-frame');
        },
        onBorder: function(colour) { document.body.style.background = colour; },
        onStill: function() {
            offerPlay('Play');
            performance.mark('oxu-still');
        },
        onEnd: function() { offerPlay('Play again'); },
        onScreenText: function(text) { screenText.textContent = text; },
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

    Promise.all([load('oxu-intro.js'), load('oxu-intro.wasm')]).then(function(files) {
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
        if (error instanceof SiteError) fail(error.message, rebuild);
        else fail('The intro could not start: ' + error + '.', 'Reload the page. ' + rebuild);
    });
})();
