// Gives a big buffer's memory back at once instead of at the page's next collection.

/**
 * Detaches `buffer` (its length becomes 0) and frees its bytes now. For a buffer nothing reads
 * any more, such as a whole reply body once decoded: tens of megabytes that would otherwise stay
 * in the page's memory until the collector happens to run. This web engine has no
 * ArrayBuffer.prototype.transfer; a buffer handed to a message port is detached the same way,
 * and closing both ends drops the message that owns its bytes. Main thread of the page.
 */
export function releaseBuffer(buffer: ArrayBuffer): void {
  if (buffer.byteLength === 0 || typeof MessageChannel === 'undefined') return;
  const channel = new MessageChannel();
  try {
    channel.port1.postMessage(null, [buffer]);
  } catch {
    // a buffer that cannot be detached is left to the collector
  } finally {
    channel.port1.close();
    channel.port2.close();
  }
}
