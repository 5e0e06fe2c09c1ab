// Requests to IPTV providers from the pages. The page asks the server itself first; a server
// that sends no cross-origin permission (most IPTV panels) is refused by the web engine, and the
// request is then made by the host, which no such rule limits. The host answers with the reply's
// status and content type (`provider_open`) and streams the body into the page as it arrives
// (see providerBody), so a big reply costs about what the page's own fetch does. Once a server
// has needed the host, its later requests go there directly for the rest of the session.
import { hasHost, invoke } from './HostClient';
import { discardProviderBody, ProviderBodyError, readProviderBody } from './providerBody';

/** Where the origins that needed the host are remembered across the session's pages. */
const ROUTED_KEY = 'tavio_host_routed';

const hostRoutedOrigins = new Set<string>(readRouted());

function readRouted(): string[] {
  try {
    const stored: unknown = JSON.parse(globalThis.sessionStorage?.getItem(ROUTED_KEY) ?? '[]');
    return Array.isArray(stored) ? stored.filter((item): item is string => typeof item === 'string') : [];
  } catch {
    return [];
  }
}

function rememberRouted(origin: string): void {
  hostRoutedOrigins.add(origin);
  try {
    globalThis.sessionStorage?.setItem(ROUTED_KEY, JSON.stringify([...hostRoutedOrigins]));
  } catch {
    // the session memory is only a shortcut
  }
}

function originOf(address: string): string {
  try {
    return new URL(address).origin;
  } catch {
    return address;
  }
}

function abortError(): DOMException {
  return new DOMException('The request was aborted.', 'AbortError');
}

function hostError(message: string): TypeError {
  return new TypeError(`Failed to fetch through the host: ${message}`);
}

/** How a provider request may use the host. */
export interface ProviderFetchOptions {
  /** 'host' goes through the host at once, without the page's own attempt. */
  route?: 'host';
  /**
   * The host keeps one short-lived copy of this reply ('keep': the sign-in's playlist check),
   * or answers from that copy when it is there ('reuse': the browse screen that follows).
   * Either goes through the host.
   */
  hostCopy?: 'keep' | 'reuse';
}

function untilAborted<T>(work: Promise<T>, signal?: AbortSignal | null): Promise<T> {
  if (!signal) return work;
  return new Promise<T>((resolve, reject) => {
    if (signal.aborted) {
      reject(abortError());
      return;
    }
    signal.addEventListener('abort', () => reject(abortError()), { once: true });
    work.then(resolve, reject);
  });
}

async function failureText(id: string): Promise<string> {
  try {
    const text = await invoke('provider_error', { id });
    return text || 'the transfer was cut off';
  } catch {
    return 'the transfer was cut off';
  }
}

// The statuses whose responses carry no body.
function hasBody(status: number): boolean {
  return status !== 204 && status !== 205 && status !== 304;
}

/**
 * A reply the host fetched, with its whole body: what providerFetch wraps in a Response. Callers
 * that decode a big body themselves take this instead, which spares the copy a Response makes.
 */
export interface HostReply {
  status: number;
  contentType: string;
  /** The body as received (null for the statuses that carry none). */
  body: ArrayBuffer | null;
}

/**
 * A provider request made by the host at once (GET only), its body read whole. Rejects as
 * providerFetch does through the host: an AbortError, or a TypeError with the host's failure text.
 */
export async function hostFetch(
  address: string,
  init?: RequestInit,
  options?: ProviderFetchOptions,
): Promise<HostReply> {
  const signal = init?.signal;
  if (signal?.aborted) throw abortError();
  const args = options?.hostCopy ? { url: address, cache: options.hostCopy } : { url: address };
  const opening = invoke('provider_open', args).catch((error: Error) => {
    throw hostError(error.message);
  });
  const head = await untilAborted(opening, signal).catch((error: unknown) => {
    // An answer that comes after the abort still holds a transfer: dropping its body ends it.
    void opening.then((late) => discardProviderBody(late.id)).catch(() => undefined);
    throw error;
  });
  if (head.status < 200 || head.status > 599) {
    discardProviderBody(head.id);
    throw hostError(`HTTP status ${head.status}`);
  }
  if (!hasBody(head.status)) {
    discardProviderBody(head.id);
    return { status: head.status, contentType: head.contentType, body: null };
  }
  try {
    return { status: head.status, contentType: head.contentType, body: await readProviderBody(head.id, signal) };
  } catch (error) {
    if (signal?.aborted || (error instanceof ProviderBodyError && error.failure === 'aborted')) throw abortError();
    // A size cap, a time limit or a cut-off transfer fails with the host's own text, never as a
    // short body.
    throw hostError(await failureText(head.id));
  }
}

/**
 * A reply the host fetched. Its text and JSON are decoded straight from the bytes the host
 * streamed in: a Response copies a body it is given (about 70 ms for 23 MB) and reads it back
 * through a stream, which costs about two and a half times the decoding for a big list. The other
 * readers (body, arrayBuffer, blob, formData, clone) are a standard Response's, made from the
 * bytes when one of them is first used. Page thread; the reply owns the bytes.
 */
class HostResponse extends Response {
  readonly #bytes: ArrayBuffer | null;
  #standard: Response | null = null;
  #decoded = false;

  constructor(reply: HostReply) {
    super(null, { status: reply.status, headers: { 'content-type': reply.contentType } });
    this.#bytes = reply.body;
    // On the instance: some Response implementations keep these as fields of their own, which
    // would hide accessors on this class.
    Object.defineProperties(this, {
      body: { get: () => this.#asStandard().body, configurable: true },
      bodyUsed: { get: () => this.#decoded || (this.#standard?.bodyUsed ?? false), configurable: true },
    });
  }

  /** The standard Response over the same bytes; after text() or json() its body is already used. */
  #asStandard(): Response {
    if (!this.#standard) {
      this.#standard = new Response(this.#bytes, { status: this.status, headers: this.headers });
      if (this.#decoded) void this.#standard.text();
    }
    return this.#standard;
  }

  override text(): Promise<string> {
    if (this.#standard) return this.#standard.text();
    // Read once, like any body.
    if (this.#decoded) return Promise.reject(new TypeError('The body has already been read.'));
    this.#decoded = true;
    // TextDecoder decodes as Response.text() does: UTF-8, a leading BOM dropped, bad bytes replaced.
    return Promise.resolve(this.#bytes ? new TextDecoder().decode(this.#bytes) : '');
  }

  override async json(): Promise<unknown> {
    return JSON.parse(await this.text()) as unknown;
  }

  override arrayBuffer(): Promise<ArrayBuffer> {
    return this.#asStandard().arrayBuffer();
  }

  override blob(): Promise<Blob> {
    return this.#asStandard().blob();
  }

  override formData(): Promise<FormData> {
    return this.#asStandard().formData();
  }

  override clone(): Response {
    return this.#asStandard().clone();
  }
}

async function throughHost(address: string, init?: RequestInit, options?: ProviderFetchOptions): Promise<Response> {
  return new HostResponse(await hostFetch(address, init, options));
}

/**
 * fetch() for provider addresses (GET only), with the host as the way around cross-origin
 * refusals. A reply through the host carries the server's status and content type like the
 * page's own.
 */
export async function providerFetch(
  input: string,
  init?: RequestInit,
  options?: ProviderFetchOptions,
): Promise<Response> {
  const origin = originOf(input);
  const viaHost = options?.route === 'host' || options?.hostCopy !== undefined || hostRoutedOrigins.has(origin);
  if (viaHost && hasHost()) return throughHost(input, init, options);
  try {
    return await fetch(input, init);
  } catch (error) {
    if (init?.signal?.aborted) throw abortError();
    if (!(error instanceof TypeError) || !hasHost()) throw error;
    const response = await throughHost(input, init, options);
    rememberRouted(origin);
    return response;
  }
}

/** Test hook: forget which servers needed the host. */
export function resetProviderFetchForTests(): void {
  hostRoutedOrigins.clear();
  globalThis.sessionStorage?.removeItem(ROUTED_KEY);
}
