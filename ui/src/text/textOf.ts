// Reading a name or title out of untrusted provider data.

/**
 * The value as text: a string as it is, a number in its usual form, anything else as "". Pure;
 * any thread.
 */
export function textOf(value: unknown): string {
  return typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '';
}
