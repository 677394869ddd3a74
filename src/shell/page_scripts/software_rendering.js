// This machine paints the windows without a GPU: the style sheet trades the
// live glass blurs, which would not be drawn, for their static tints.
(() => {
  const mark = () => {
    document.documentElement.dataset.render = 'software';
  };
  if (document.documentElement) {
    mark();
    return;
  }
  new MutationObserver((_, observer) => {
    if (!document.documentElement) return;
    observer.disconnect();
    mark();
  }).observe(document, { childList: true });
})();
