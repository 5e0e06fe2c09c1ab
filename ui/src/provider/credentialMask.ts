// Provider credentials hidden from text the viewer sees (error layers, playlist sources): the
// screen may be shared or filmed. Addresses stay recognisable; only user names and passwords go.
// Every pattern is anchored on a fixed marker and stops at the next delimiter, so a long text
// costs time in proportion to its length.

export const MASK = '***';

/** `scheme://user:pass@host` */
const USER_INFO = /(:\/\/)[^\s/?#@]+@/g;
/** `?username=…`, `&password=…` */
const QUERY_VALUE = /([?&](?:username|password)=)[^&#\s"']*/gi;
/** The same inside another address's query, percent-encoded: `%3Fusername%3D…%26`. */
const ENCODED_QUERY_VALUE = /((?:%3F|%26)(?:username|password)%3D)(?:%(?!26)|[^&#\s"'%])*/gi;
/** `/live/<user>/<pass>/`, `/movie/…`, `/series/…`, `/timeshift/…` */
const PATH_FORM = /(\/(?:live|movie|series|timeshift)\/)[^/\s?#]+\/[^/\s?#]+\//gi;
/** `http://host:port/<user>/<pass>/<id>`: the short stream form of playlist exports. */
const SHORT_FORM = /(:\/\/[^\s/?#@]+\/)[^\s/?#]+\/[^\s/?#]+\/(\d+(?:\.[a-z0-9]{1,5})?)(?=$|[\s?#"'),;])/gi;

/** The text with every credential in an address replaced by "***". Pure; any thread. */
export function maskCredentials(text: string): string {
  return text
    .replace(USER_INFO, `$1${MASK}@`)
    .replace(QUERY_VALUE, `$1${MASK}`)
    .replace(ENCODED_QUERY_VALUE, `$1${MASK}`)
    .replace(PATH_FORM, `$1${MASK}/${MASK}/`)
    .replace(SHORT_FORM, `$1${MASK}/${MASK}/$2`);
}
