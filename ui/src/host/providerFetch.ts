// Requests to IPTV providers from the pages. The page asks the server itself first; a server
// that sends no cross-origin permission (most IPTV panels) is refused by the web engine, and the
// request is then made by the host (`fetch_text`), which no such rule limits. Once a server has
// needed the host, its later requests go there directly for the rest of the page's life.
import { hasHost, invoke } from './HostClient';

const hostRoutedOrigins = new Set<string>();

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

async function throughHost(address: string, signal?: AbortSignal | null): Promise<Response> {
  if (signal?.aborted) throw abortError();
  const text = await new Promise<string>((resolve, reject) => {
    signal?.addEventListener('abort', () => reject(abortError()), { once: true });
    invoke('fetch_text', { url: address }).then(resolve, (error: Error) =>
      // The host reports HTTP errors and unreachable servers alike as a failed transfer.
      reject(new TypeError(`Failed to fetch through the host: ${error.message}`)),
    );
  });
  return new Response(text, { status: 200, headers: { 'content-type': 'text/plain; charset=utf-8' } });
}

/** fetch() for provider addresses (GET only), with the host as the way around cross-origin refusals. */
export async function providerFetch(input: string, init?: RequestInit): Promise<Response> {
  const origin = originOf(input);
  if (hostRoutedOrigins.has(origin) && hasHost()) return throughHost(input, init?.signal);
  try {
    return await fetch(input, init);
  } catch (error) {
    if (init?.signal?.aborted) throw abortError();
    if (!(error instanceof TypeError) || !hasHost()) throw error;
    const response = await throughHost(input, init?.signal);
    hostRoutedOrigins.add(origin);
    return response;
  }
}

/** Test hook: forget which servers needed the host. */
export function resetProviderFetchForTests(): void {
  hostRoutedOrigins.clear();
}
