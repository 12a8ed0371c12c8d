// Opened as nav.html?scripted: the page itself sends its top frame to a frame-only
// address, without a click. As nav.html?form: the page is one form that sends its field
// to a frame-only address, its button filling the window.
if (location.search === '?scripted') {
  setTimeout(() => { location.href = 'https://live.frames.invalid/scripted'; }, 200);
}
if (location.search === '?form') {
  document.body.innerHTML =
    '<form action="https://live.frames.invalid/form" method="get" style="height: 100%">' +
    '<input type="hidden" name="q" value="wireless charging">' +
    '<button type="submit" style="display: block; width: 100%; height: 100%">send</button></form>';
}
