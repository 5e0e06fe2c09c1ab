/**
 * A function that runs `work` in a task of its own, once however often it is called before that
 * task runs. Scroll events are dispatched while the page draws a frame: work they ask for (a page
 * of cards or guide rows built) would lengthen the frame in which a held arrow key moves the focus.
 * Page thread.
 */
export function taskSoon(work: () => void): () => void {
  let pending = false;
  return () => {
    if (pending) return;
    pending = true;
    setTimeout(() => {
      pending = false;
      work();
    }, 0);
  };
}
