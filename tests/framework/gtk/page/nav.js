// Opened as nav.html?scripted: the page itself sends its top frame to a frame-only
// address, without a click.
if (location.search === '?scripted') {
  setTimeout(() => { location.href = 'https://live.frames.invalid/scripted'; }, 200);
}
