// The body of a provider reply the host opened, read from app://tavio/provider-body. The web
// engine of this application refuses fetch() for its own scheme, while XMLHttpRequest reads it;
// the host streams the body into that request as the server sends it.

const BODY_ADDRESS = 'app://tavio/provider-body?id=';

/** Why reading a body ended without it: the page gave up (abort) or the transfer failed. */
export type BodyFailure = 'aborted' | 'failed';

export class ProviderBodyError extends Error {
  constructor(readonly failure: BodyFailure) {
    super(failure === 'aborted' ? 'The request was aborted.' : 'The transfer failed.');
    this.name = 'ProviderBodyError';
  }
}

/**
 * The whole body of the opened reply `id`. A transfer that fails or is cut off rejects
 * ('failed'), never resolves with a short body; an abort of `signal` rejects ('aborted') and
 * the host ends the transfer. Each reply can be read once.
 */
export function readProviderBody(id: string, signal?: AbortSignal | null): Promise<ArrayBuffer> {
  return new Promise<ArrayBuffer>((resolve, reject) => {
    if (signal?.aborted) {
      reject(new ProviderBodyError('aborted'));
      return;
    }
    const request = new XMLHttpRequest();
    const onAbort = () => request.abort();
    const finish = () => signal?.removeEventListener('abort', onAbort);
    request.open('GET', BODY_ADDRESS + encodeURIComponent(id));
    request.responseType = 'arraybuffer';
    request.onload = () => {
      finish();
      if (request.status === 200 && request.response instanceof ArrayBuffer) resolve(request.response);
      else reject(new ProviderBodyError('failed'));
    };
    request.onerror = () => {
      finish();
      reject(new ProviderBodyError('failed'));
    };
    request.onabort = () => {
      finish();
      reject(new ProviderBodyError('aborted'));
    };
    signal?.addEventListener('abort', onAbort, { once: true });
    request.send();
  });
}

/** Reads and drops the body of a reply nobody wants, which ends its transfer in the host. */
export function discardProviderBody(id: string): void {
  const request = new XMLHttpRequest();
  request.open('GET', BODY_ADDRESS + encodeURIComponent(id));
  request.onreadystatechange = () => {
    // The head is enough: closing the request closes the reader, and the host cancels.
    if (request.readyState >= XMLHttpRequest.HEADERS_RECEIVED) request.abort();
  };
  request.send();
}
