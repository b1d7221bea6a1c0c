// The listings of a CMD FD image's partitions and of native directories.
// The 1541, 1571 and 1581 partitions are plain disk images at their offsets;
// a native partition's directories are walked depth first, each listed
// before its subdirectories, through one record of the partition that no
// sector can serve twice: however the headers link, the walk ends.
#include "listing/messages.h"
#include "wrap/cmd_listings.h"

#include <cstring>
#include <memory>
#include <vector>

#include "formats/cmd_image.h"
#include "formats/names.h"
#include "formats/native_dir.h"
#include "formats/reader_helpers.h"
#include "formats/readers.h"
#include "listing/status.h"
#include "wrap/wrap_messages.h"

namespace {

// A name as the entries show it: bit 7 cleared, trailing blanks cut.
std::string shown_name_of(const uint8_t* raw, size_t n) {
    char text[native_name_size + 1];
    if (n > native_name_size) n = native_name_size;
    memcpy(text, raw, n);
    text[n] = '\0';
    return clean_name(text);
}

// A partition's or a directory's name as a part of a listing's name: '%',
// '/', ':' and '#' are written as %25, %2F, %3A and %23, so that no name
// reads as a path below another, as the image's own name, or as the number
// that stands for a partition without a name.
std::string listed_name(const std::string& name) {
    std::string listed;
    for (const char c : name) {
        switch (c) {
            case '%': listed += "%25"; break;
            case '/': listed += "%2F"; break;
            case ':': listed += "%3A"; break;
            case '#': listed += "%23"; break;
            default: listed += c; break;
        }
    }
    return listed;
}

// The deepest subdirectory listed, the root's own being level 0: far
// deeper than a drive's users nest, while the longest name listed (255
// names of up to 16 characters) stays within the 4 KB of a system's path.
// What lies deeper is told in the listing of the directory above it.
const size_t deepest_listed = 255;

// A directory to list: its header, and its name below its parent's. The
// root is the first, and its own parent. Its path is built from its
// parent's when it is listed, and kept while subdirectories of it wait.
struct pending_dir {
    size_t parent;  // index in the list of directories
    size_t depth;
    std::string name;
    uint8_t track;
    uint8_t sector;
    std::string path;
    size_t waiting;  // subdirectories not yet listed
};

// Directory k's path: its name below its parent's, joined by '/'; the root's
// own name (a partition's; a DNP's root has none) comes first. Once the
// last waiting subdirectory has taken its parent's path, the parent's is let
// go: only the paths of the directories above the one listed are kept.
void take_path(std::vector<pending_dir>& dirs, size_t k) {
    pending_dir& d = dirs[k];
    if (k == 0) {
        d.path = d.name;
        return;
    }
    pending_dir& parent = dirs[d.parent];
    d.path = d.parent == 0 && parent.path.empty() ? d.name : parent.path + "/" + d.name;
    if (--parent.waiting == 0) std::string().swap(parent.path);
}

// Lists the native partition of `size` bytes at `offset`: its root under
// `root` (a partition's name, or empty for a DNP, whose root is the file
// itself), then every subdirectory down to deepest_listed.
void list_native(input& in, uint64_t offset, uint64_t size, const listing_origin& image,
                 const std::string& root, listing_series& series) {
    native_partition_ptr p = open_native_partition(in, offset, size, !root.empty());
    std::vector<pending_dir> dirs{
        {0, 0, root, native_root_track, native_root_sector, std::string(), 0}};
    std::vector<size_t> stack{0};
    std::vector<native_subdir> found;
    while (!stack.empty()) {
        const size_t k = stack.back();
        stack.pop_back();
        take_path(dirs, k);
        const listing_origin origin =
            k == 0 && root.empty() ? image : member_origin(image.name, dirs[k].path);
        series.begin(origin);
        found.clear();
        const uint8_t track = dirs[k].track, sector = dirs[k].sector;
        const bool deepest = dirs[k].depth == deepest_listed;
        series.read_with(
            [&](listing_summary& summary, listing_output& out) -> int {
                const int status = read_native_directory(*p, track, sector, summary, out, &found);
                if (!deepest || found.empty()) return status;
                out.message(nullptr,
                            named_text(origin.name, text_subdirs_too_deep(deepest_listed)).c_str());
                return status == STATUS_LISTED ? int{STATUS_READ_FAILED} : status;
            },
            KIND_DNP, 0);
        if (deepest) found.clear();
        dirs[k].waiting = found.size();
        if (found.empty()) std::string().swap(dirs[k].path);
        // Each found directory is listed after the ones before it.
        for (size_t i = found.size(); i-- > 0;) {
            stack.push_back(dirs.size());
            dirs.push_back({k, dirs[k].depth + 1,
                            listed_name(shown_name_of(found[i].name, found[i].name_length)),
                            found[i].track, found[i].sector, std::string(), 0});
        }
    }
}

archive_kind emulated_kind(uint8_t type) {
    switch (type) {
        case CMD_PART_1541: return KIND_D64;
        case CMD_PART_1571: return KIND_D71;
        case CMD_PART_1581: return KIND_D81;
        default: return KIND_UNKNOWN;
    }
}

void list_partition(input& in, const cmd_partition& part, const listing_origin& image,
                    listing_series& series) {
    // A partition without a name is listed by its number, never as the
    // image itself.
    const std::string shown = shown_name_of(part.name, part.name_length);
    const std::string name = shown.empty() ? "#" + std::to_string(part.slot) : listed_name(shown);
    const listing_origin origin = member_origin(image.name, name);
    if (part.type == CMD_PART_NATIVE) {
        list_native(in, part.start, part.size, image, name, series);
        return;
    }
    const archive_kind kind = emulated_kind(part.type);
    if (kind == KIND_UNKNOWN) {
        series.failure(origin, STATUS_UNSUPPORTED, text_unsupported_partition(part.type));
        return;
    }
    series.begin(origin);
    series.read_with(
        [&](listing_summary& summary, listing_output& out) -> int {
            // A partition that starts past the image's end (no image is 4 GB
            // long) is told as a read there would tell it.
            const int64_t image_size = input_size(in);
            if (part.start > UINT32_MAX ||
                (image_size >= 0 && part.start >= static_cast<uint64_t>(image_size))) {
                tell_unexpected_end(out);
                return STATUS_READ_FAILED;
            }
            return read_disk_dir_at(in, kind, static_cast<uint32_t>(part.start), part.size,
                                    DISK_PARTITION, summary, out);
        },
        kind, 0);
}

}  // namespace

void list_partitioned_file(input& in, archive_kind kind, const listing_origin& origin,
                           listing_series& series) {
    if (kind_infos[kind].shape == LISTS_DIRECTORIES) {
        const long size = input_size(in);
        list_native(in, 0, size > 0 ? static_cast<uint64_t>(size) : 0, origin, std::string(),
                    series);
        return;
    }
    cmd_partition table[cmd_partition_slots];
    size_t count = 0;
    if (!read_cmd_partitions(in, kind, table, count)) {
        series.begin(origin);
        series.read_with(
            [&](listing_summary&, listing_output& out) {
                report_io_failure(in, out);
                return STATUS_READ_FAILED;
            },
            kind, 0);
        return;
    }
    // An image without partitions is one listing without entries.
    if (count == 0) {
        series.begin(origin);
        series.read_with([](listing_summary&, listing_output&) { return int{STATUS_LISTED}; }, kind, 0);
        return;
    }
    for (size_t k = 0; k < count; ++k) list_partition(in, table[k], origin, series);
}
