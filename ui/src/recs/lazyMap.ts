// A read-only map whose values are made when asked for. Lookups make one value; walking the map
// makes every value once, into an ordinary map kept for later walks.

export abstract class LazyMap<V> implements ReadonlyMap<string, V> {
  private whole: ReadonlyMap<string, V> | null = null;

  abstract get size(): number;

  /** The value of the key, made on first use; undefined when the key is absent. */
  abstract get(key: string): V | undefined;

  /** Every key and value in iteration order. */
  protected abstract makeAll(): ReadonlyMap<string, V>;

  has(key: string): boolean {
    return this.get(key) !== undefined;
  }

  protected all(): ReadonlyMap<string, V> {
    this.whole ??= this.makeAll();
    return this.whole;
  }

  forEach(callback: (value: V, key: string, map: ReadonlyMap<string, V>) => void, thisArg?: unknown): void {
    this.all().forEach((value, key) => callback.call(thisArg, value, key, this));
  }

  entries(): MapIterator<[string, V]> {
    return this.all().entries();
  }

  keys(): MapIterator<string> {
    return this.all().keys();
  }

  values(): MapIterator<V> {
    return this.all().values();
  }

  [Symbol.iterator](): MapIterator<[string, V]> {
    return this.all()[Symbol.iterator]();
  }
}
