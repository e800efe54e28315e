/*
 * Gets a block device's label and UUID through libblkid. ReadDeviceNames empties the names, probes
 * the device's superblocks and turns to libblkid's cache only if that probe fails. The deleters
 * hand each libblkid handle back on every way out.
 */
#include "probe/device_names.h"

#include <blkid/blkid.h>

#include <memory>
#include <string_view>

namespace quarvelin {
namespace {

struct ProbeDeleter {
  void operator()(blkid_struct_probe* probe) const { blkid_free_probe(probe); }
};
struct CacheDeleter {
  void operator()(blkid_struct_cache* cache) const { blkid_put_cache(cache); }
};
struct TagIterDeleter {
  void operator()(blkid_struct_tag_iterate* iter) const { blkid_tag_iterate_end(iter); }
};
std::string LookupValue(blkid_probe probe, const char* name) {
  const char* value = nullptr;
  std::size_t length = 0;
  // A missing tag gives an empty text and no failure, so a device with a UUID but no label still
  // counts as probed.
  if (blkid_probe_lookup_value(probe, name, &value, &length) != 0 || !value) return {};
  return std::string(value);
}

bool ProbeDevice(const std::string& devicePath, VolumeNames& names) {
  const std::unique_ptr<blkid_struct_probe, ProbeDeleter> probe(blkid_new_probe_from_filename(devicePath.c_str()));
  if (!probe) return false;
  blkid_probe_enable_superblocks(probe.get(), 1);
  blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID);
  // Nonzero means an error, nothing recognised or an ambiguous match; each of them sends
  // ReadDeviceNames on to the cache.
  if (blkid_do_safeprobe(probe.get()) != 0) return false;
  names.label = LookupValue(probe.get(), "LABEL");
  names.uuid = LookupValue(probe.get(), "UUID");
  return true;
}

// What libblkid's cache remembers of the device, without probing it (for devices we may not read).
bool ReadCachedNames(const std::string& devicePath, VolumeNames& names) {
  blkid_cache rawCache = nullptr;
  if (blkid_get_cache(&rawCache, nullptr) != 0 || !rawCache) return false;
  const std::unique_ptr<blkid_struct_cache, CacheDeleter> cache(rawCache);
  // BLKID_DEV_FIND only looks the device up among the entries; it neither adds nor verifies one.
  blkid_dev device = blkid_get_dev(cache.get(), devicePath.c_str(), BLKID_DEV_FIND);
  if (!device) return false;
  // Declared after cache and so released before it: the iterator walks a device that the cache
  // owns. The values are copied into names for the same reason.
  const std::unique_ptr<blkid_struct_tag_iterate, TagIterDeleter> tags(blkid_tag_iterate_begin(device));
  const char* type = nullptr;
  const char* value = nullptr;
  while (tags && blkid_tag_next(tags.get(), &type, &value) == 0) {
    if (std::string_view(type) == "LABEL") names.label = value;
    if (std::string_view(type) == "UUID") names.uuid = value;
  }
  return true;
}

}  // namespace

bool ReadDeviceNames(const std::string& devicePath, VolumeNames& names) {
  names = {};
  return ProbeDevice(devicePath, names) || ReadCachedNames(devicePath, names);
}

}  // namespace quarvelin
