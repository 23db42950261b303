// The page around the intro: the canvas scaled to the window by a whole factor, the
// border colour around it, the picture file fetched early, and the offer of another
// run when one has ended.
'use strict';

(function() {
    const canvas = document.getElementById('screen');
    const again = document.getElementById('again');

    // The largest whole number of device pixels per canvas pixel that fits the window.
    function fit() {
        const ratio = window.devicePixelRatio || 1;
        const factor = Math.max(1, Math.floor(Math.min(window.innerWidth * ratio / canvas.width,
                                                       window.innerHeight * ratio / canvas.height)));
        const width = canvas.width * factor / ratio;
        const height = canvas.height * factor / ratio;
        canvas.style.width = width + 'px';
        canvas.style.height = height + 'px';
        canvas.style.left = Math.round((window.innerWidth - width) / 2) + 'px';
        canvas.style.top = Math.round((window.innerHeight - height) / 2) + 'px';
    }
    window.addEventListener('resize', fit);
    fit();

    const files = ['ZOVIVAV.DAT'];
    const requests = {};
    for (const name of files) requests[name] = fetch(name, {cache: 'no-cache'});

    window.Module = {
        canvas: canvas,
        siteFiles: files,
        siteRequests: requests,
        onFirstFrame: function() {
            fit();
            performance.mark('oxu-first-frame');
        },
        onBorder: function(colour) { document.body.style.background = colour; },
        onEnd: function() {
            again.hidden = false;
            again.focus();
        },
    };

    again.addEventListener('click', function() {
        again.hidden = true;
        window.Module.playAgain();
    });
})();
