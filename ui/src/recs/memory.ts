// What the last engine run leaves behind in the page: the catalogue index (read by the series
// detail view for a show's other language versions) and the affinity profile (read by the
// language picker). Page thread only.
import type { AffinityProfile } from './affinity';
import type { CatalogIndex } from './catalogIndex';

export interface EngineMemory {
  index: CatalogIndex | null;
  profile: AffinityProfile | null;
}

export const engineMemory: EngineMemory = { index: null, profile: null };
