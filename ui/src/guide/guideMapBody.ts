// A guide map the host kept for this page (`fetch_epg` with delivery "body"), read from
// app://tavio/guide-map as plain bytes: no JSON envelope to escape on the host and to parse
// here, and no text decoded before the rows need it (see parseGuideMapBody). The web engine of
// this application refuses fetch() for its own scheme, while XMLHttpRequest reads it. Page
// thread only.

const MAP_ADDRESS = 'app://tavio/guide-map?id=';

/** The map bytes kept under `id`; rejects when the host has none (each map is read once). */
export function readGuideMapBody(id: string): Promise<ArrayBuffer> {
  return new Promise<ArrayBuffer>((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('GET', MAP_ADDRESS + encodeURIComponent(id));
    request.responseType = 'arraybuffer';
    request.onload = () => {
      if (request.status === 200) resolve(request.response as ArrayBuffer);
      else reject(new Error('The guide map could not be read.'));
    };
    request.onerror = () => reject(new Error('The guide map could not be read.'));
    request.send();
  });
}
