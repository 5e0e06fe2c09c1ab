// Archive addresses of M3U channels: their playlist entry says how its archive is addressed
// (see m3uCatchup.ts), so the catch-up module asks this builder before the provider's forms.
import { catchupAddress, catchupOfItem } from '../provider/m3uCatchup';
import type { CatalogueItem } from '../provider/types';
import { registerArchiveAddressBuilder, type ArchiveStretch } from './catchup';

/** The archive address of a stretch of an M3U catch-up channel; null for any other channel. */
export function m3uArchiveAddress(
  channel: CatalogueItem | null,
  stretch: ArchiveStretch,
  nowMs: number = Date.now(),
): string | null {
  if (!channel || typeof channel.url !== 'string') return null;
  const catchup = catchupOfItem(channel);
  if (!catchup) return null;
  return catchupAddress(catchup, channel.url, {
    startSeconds: stretch.startSec,
    endSeconds: stretch.startSec + stretch.minutes * 60,
    nowSeconds: Math.floor(nowMs / 1000),
  });
}

registerArchiveAddressBuilder((channel, stretch) => m3uArchiveAddress(channel, stretch));
