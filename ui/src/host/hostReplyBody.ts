// The body of a provider reply the host opened (`provider_open`), read from app://tavio. The
// web engine's fetch() does not serve application schemes here; XMLHttpRequest does.

const BODY_ADDRESS = 'app://tavio/provider-body?id=';

/** Why reading a reply's body ended without it. */
export type BodyFailure = 'failed' | 'aborted';

export class HostBodyError extends Error {
  constructor(readonly failure: BodyFailure) {
    super(failure === 'aborted' ? 'The request was aborted.' : 'The body could not be read.');
  }
}

/** The whole body of reply `id`; rejects with HostBodyError when the transfer fails or is aborted. */
export function readHostReplyBody(id: string, signal?: AbortSignal | null): Promise<ArrayBuffer> {
  return new Promise<ArrayBuffer>((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('GET', BODY_ADDRESS + encodeURIComponent(id));
    request.responseType = 'arraybuffer';
    request.onload = () => resolve(request.response as ArrayBuffer);
    request.onerror = () => reject(new HostBodyError('failed'));
    request.onabort = () => reject(new HostBodyError('aborted'));
    if (signal?.aborted) {
      reject(new HostBodyError('aborted'));
      return;
    }
    signal?.addEventListener('abort', () => request.abort(), { once: true });
    request.send();
  });
}

/** Ends a reply nobody will read: the host closes its transfer. */
export function discardHostReply(id: string): void {
  const controller = new AbortController();
  readHostReplyBody(id, controller.signal).catch(() => undefined);
  controller.abort();
}
