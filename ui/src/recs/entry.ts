// One catalogue entry, made from field values already read from a show-list item.
import type { CatalogEntry } from './catalogIndex';
import { cleanWithPrefix, extractYear } from './names';

/** A catalogue entry. The clean title and year are read from the name when first asked for. */
export class Entry implements CatalogEntry {
  private title: string | undefined = undefined;
  private yearValue: number | null | undefined = undefined;

  constructor(
    readonly series_id: string,
    readonly name: string,
    readonly tmdb: string | null,
    readonly genre: string,
    /** Shared between entries with the same genre text: never change it. */
    readonly genres: string[],
    readonly rating: number,
    readonly cover: string,
    readonly last_modified: number,
    readonly prefix: string,
    readonly lang: string,
    readonly is4K: boolean,
    readonly originLang: string,
  ) {}

  /** The entry's own fields, in their documented order, without the memos above. */
  toJSON(): Record<string, unknown> {
    return {
      series_id: this.series_id,
      name: this.name,
      tmdb: this.tmdb,
      genre: this.genre,
      genres: this.genres,
      rating: this.rating,
      cover: this.cover,
      last_modified: this.last_modified,
      prefix: this.prefix,
      lang: this.lang,
      is4K: this.is4K,
      originLang: this.originLang,
      cleanTitle: this.cleanTitle,
      year: this.year,
    };
  }

  get cleanTitle(): string {
    this.title ??= cleanWithPrefix(this.name, this.prefix);
    return this.title;
  }

  get year(): number | null {
    if (this.yearValue === undefined) this.yearValue = extractYear(this.name);
    return this.yearValue;
  }
}
