// What a disk tells beyond its entries' columns: the header (name, ID, DOS
// type, format byte), blocks free from each drive's BAM, the sectors whose
// error bytes tell a drive error, and the entries the classic listing leaves
// out, each in process through an output that keeps what it is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "disk_fixtures.h"
#include "recording_output.h"
#include "support.h"

namespace {

struct told_error {
    int track, sector, error;
    bool operator==(const told_error& o) const {
        return track == o.track && sector == o.sector && error == o.error;
    }
};

std::ostream& operator<<(std::ostream& os, const told_error& e) {
    return os << e.track << '/' << e.sector << ':' << e.error;
}

struct told_entry {
    std::string name;
    std::string raw;
    bool closed, locked;
    std::string geos;  // "" for none
    bool vlir;
    std::string art, raw_art;
};

class facts_output : public recording_output {
public:
    explicit facts_output(bool all) : all_(all) {}
    bool takes_disk_header() const override { return true; }
    void disk_header(const disk_header_facts& f) override {
        ++headers;
        header = f;
    }
    void sector_error(uint8_t t, uint8_t s, uint8_t e) override { errors.push_back({t, s, e}); }
    bool shows_all() const override { return all_; }
    void entry(const listing_entry& e) override {
        recording_output::entry(e);
        EXPECT_NE(e.disk, nullptr);
        if (!e.disk) return;
        const disk_entry_facts& d = *e.disk;
        told.push_back({e.name, std::string(reinterpret_cast<const char*>(e.raw_name), e.raw_length),
                        d.closed, d.locked, d.geos ? d.geos : "", d.vlir, d.art,
                        std::string(reinterpret_cast<const char*>(d.raw_art), d.raw_art_length)});
    }

    int headers = 0;
    disk_header_facts header{};
    std::vector<told_error> errors;
    std::vector<told_entry> told;

private:
    bool all_;
};

void list_facts(const bytes& data, facts_output& out, int& status) {
    input in;
    input_from_memory(in, data.data(), data.size());
    const archive_kind kind = probe_kind(in, "image");
    listing_summary summary{};
    status = list_directory(in, kind, summary, out);
}

// Writes the BAM as each drive keeps it: its free count per track (the
// bitmaps are not read), where the drive's DOS manual puts it.
void write_bam(disk_fixture& f, const std::vector<int>& free_on) {
    const std::string drive = f.drive.name;
    auto put = [&](ts sector, size_t offset, int value) {
        f.data[f.at(sector.first, sector.second) + offset] = static_cast<uint8_t>(value);
    };
    for (int t = 1; t <= f.tracks; ++t) {
        const int n = free_on[static_cast<size_t>(t)];
        if ((drive == "1541" || drive == "2040") && t <= 35) put({18, 0}, 4 + 4 * (t - 1), n);
        if (drive == "1571") {
            put({18, 0}, t <= 35 ? 4 + 4 * (t - 1) : 0xDD + (t - 36), n);
        }
        if (drive == "1581") put({40, t <= 40 ? 1 : 2}, 0x10 + 6 * ((t - 1) % 40), n);
        if (drive == "8050" || drive == "8250") {
            put({38, 3 * ((t - 1) / 50)}, 6 + 5 * ((t - 1) % 50), n);
        }
    }
}

// The free sectors of a newly formatted disk, as its drive counts them: the
// directory's track and the BAM's own sectors are in use.
std::vector<int> formatted_free(const drive_shape& d) {
    const std::string drive = d.name;
    std::vector<int> free_on(static_cast<size_t>(d.tracks + 1), 0);
    for (int t = 1; t <= d.tracks; ++t) free_on[static_cast<size_t>(t)] = sectors_on(d, t);
    if (drive == "1541" || drive == "1571") free_on[18] = 17;  // 18/0 and 18/1
    if (drive == "2040") free_on[18] = 18;
    if (drive == "1571") free_on[53] = 0;                      // the second side's BAM
    if (drive == "1581") free_on[40] = 36;                     // header, BAM, directory
    if (drive == "8050") free_on[38] = sectors_on(d, 38) - 2;
    if (drive == "8250") free_on[38] = sectors_on(d, 38) - 4;
    if (drive == "8050" || drive == "8250") free_on[39] = sectors_on(d, 39) - 2;
    return free_on;
}

TEST(DiskFacts, BlocksFreeOfEveryDrive) {
    const struct {
        const drive_shape* drive;
        uint32_t formatted;  // what the drive reports for a newly formatted disk
    } drives[] = {{&drive_1541, 664}, {&drive_1571, 1328}, {&drive_2040, 670}, {&drive_1581, 3160},
                  {&drive_8050, 2052}, {&drive_8250, 4133}};
    for (const auto& d : drives) {
        SCOPED_TRACE(d.drive->name);
        disk_fixture empty(*d.drive);
        write_bam(empty, formatted_free(*d.drive));
        facts_output out(false);
        int status = -1;
        list_facts(empty.data, out, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(out.headers, 1);
        EXPECT_TRUE(out.header.has_blocks_free);
        EXPECT_EQ(out.header.blocks_free, d.formatted);

        disk_fixture full(*d.drive);
        write_bam(full, std::vector<int>(static_cast<size_t>(d.drive->tracks + 1), 0));
        facts_output full_out(false);
        list_facts(full.data, full_out, status);
        EXPECT_TRUE(full_out.header.has_blocks_free);
        EXPECT_EQ(full_out.header.blocks_free, 0u);

        // The directory's track never counts, whatever its count says.
        std::vector<int> only_directory(static_cast<size_t>(d.drive->tracks + 1), 0);
        only_directory[static_cast<size_t>(d.drive->first_dir.first)] = 7;
        disk_fixture dir_track(*d.drive);
        write_bam(dir_track, only_directory);
        facts_output dir_out(false);
        list_facts(dir_track.data, dir_out, status);
        EXPECT_EQ(dir_out.header.blocks_free, 0u);
    }
}

TEST(DiskFacts, BlocksFreeOfTheTracksTheDrivesCount) {
    // A 1571 disk of one side counts the first side only.
    disk_fixture one_side(drive_1571);
    write_bam(one_side, formatted_free(drive_1571));
    one_side.data[one_side.at(18, 0) + 3] = 0;
    facts_output out(false);
    int status = -1;
    list_facts(one_side.data, out, status);
    EXPECT_EQ(out.header.blocks_free, 664u);

    // Tracks 36 to 40 of a 1541 disk have no count in the stock BAM.
    disk_fixture forty(drive_1541, 40);
    std::vector<int> free_on(41, 0);
    for (int t = 1; t <= 40; ++t) free_on[static_cast<size_t>(t)] = 1;
    write_bam(forty, free_on);
    for (int t = 36; t <= 40; ++t) forty.data[forty.at(18, 0) + 4 + 4 * (t - 1)] = 9;  // 0x90 on: the name
    facts_output forty_out(false);
    list_facts(forty.data, forty_out, status);
    EXPECT_EQ(forty_out.header.blocks_free, 34u);

    // A BAM sector past the end of a cut image: no blocks free, no message.
    disk_fixture cut(drive_1581);
    cut.data.resize(cut.at(40, 2));
    facts_output cut_out(false);
    input in;
    input_from_memory(in, cut.data.data(), cut.data.size());
    listing_summary summary{};
    status = list_directory(in, KIND_D81, summary, cut_out);
    EXPECT_EQ(cut_out.headers, 1);
    EXPECT_FALSE(cut_out.header.has_blocks_free);
    EXPECT_EQ(cut_out.messages, "lumbo: Unexpected end of file\n");  // 40/3, the directory
}

TEST(DiskFacts, HeaderOfEveryDrive) {
    for (const drive_shape* d : all_drives) {
        SCOPED_TRACE(d->name);
        disk_fixture f(*d);
        const std::string drive = d->name;
        const size_t name_at = drive == "1581" ? 0x04 : drive[0] == '8' ? 0x06 : 0x90;
        const size_t header = f.at(d->header.first, d->header.second);
        const std::string field = std::string("MY\xA0" "DISK") + std::string(7, '\xA0') + "XY";
        for (size_t i = 0; i < 16; ++i) f.data[header + name_at + i] = static_cast<uint8_t>(field[i]);
        const std::string rest = "\xA0\xA0I9\xA0" "2Z";
        for (size_t i = 0; i < rest.size(); ++i) {
            f.data[header + name_at + 16 + i] = static_cast<uint8_t>(rest[i]);
        }
        f.data[header + 2] = 'H';
        facts_output out(false);
        int status = -1;
        list_facts(f.data, out, status);
        ASSERT_EQ(out.headers, 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.header.raw_name), 16), field);
        EXPECT_EQ(out.header.name_length, 2u);
        EXPECT_STREQ(out.header.name, "MY");
        EXPECT_EQ(out.header.id[0], 'I');
        EXPECT_EQ(out.header.id[1], '9');
        EXPECT_EQ(out.header.id_gap, 0xA0);
        EXPECT_EQ(out.header.dos_type[0], '2');
        EXPECT_EQ(out.header.dos_type[1], 'Z');
        EXPECT_EQ(out.header.format_byte, 'H');
    }
    // A refused header tells no facts.
    disk_fixture refused(drive_1541);
    refused.data[refused.at(18, 0) + 1] = 4;
    refused.data[refused.at(18, 0) + 2] = 'B';
    facts_output out(false);
    int status = -1;
    list_facts(refused.data, out, status);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(out.headers, 0);
}

// A 35-track disk with an error byte after each sector.
struct errored_disk {
    errored_disk() : f(drive_1541) {
        f.link({18, 1}, {18, 4});
        f.link({18, 4}, {0, 0xFF});
        f.chain({{1, 0}, {1, 10}, {2, 0}}, 100);
        f.entry({18, 1}, 0, 0x82, {1, 0}, "FIRST", 3);
        f.entry({18, 4}, 0, 0x82, {1, 10}, "SHARED", 2);
        errors.assign(683, 0x01);
    }
    void set(ts sector, uint8_t error_byte) {
        errors[f.at(sector.first, sector.second) / 256] = error_byte;
    }
    bytes image() const {
        bytes d = f.data;
        d.insert(d.end(), errors.begin(), errors.end());
        return d;
    }
    disk_fixture f;
    bytes errors;
};

TEST(DiskFacts, SectorErrorsOfTheSectorsRead) {
    errored_disk e;
    e.set({18, 4}, 0x05);  // a directory sector: 23
    e.set({1, 10}, 0x02);  // in two files' chains, told once: 20
    e.set({2, 0}, 0x0F);   // 74
    e.set({18, 0}, 0x0B);  // the header: 29
    e.set({1, 0}, 0x00);   // no error, as some copiers write it
    e.set({3, 0}, 0x03);   // not read by the listing
    e.set({35, 16}, 0x07);
    facts_output out(false);
    int status = -1;
    list_facts(e.image(), out, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out.errors, (std::vector<told_error>{{1, 10, 20}, {2, 0, 74}, {18, 0, 29},
                                                   {18, 4, 23}}));

    // A byte of no known error is told with 0.
    errored_disk unknown;
    unknown.set({18, 1}, 0x0C);
    facts_output unknown_out(false);
    list_facts(unknown.image(), unknown_out, status);
    EXPECT_EQ(unknown_out.errors, (std::vector<told_error>{{18, 1, 0}}));

    // Without error bytes there are none to tell.
    facts_output plain(false);
    list_facts(e.f.data, plain, status);
    EXPECT_TRUE(plain.errors.empty());

    // The sectors of a failed chain that were read are told too.
    errored_disk broken;
    broken.f.link({2, 0}, {2, 0});
    broken.set({2, 0}, 0x09);
    facts_output broken_out(false);
    list_facts(broken.image(), broken_out, status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(broken_out.errors, (std::vector<told_error>{{2, 0, 27}}));
}

TEST(DiskFacts, UnclosedLockedAndArt) {
    disk_fixture f(drive_1541);
    f.chain({{1, 0}}, 101);
    f.chain({{2, 0}}, 0);
    f.link({2, 0}, {2, 0});  // a broken chain, walked with --all only
    f.entry({18, 1}, 0, 0x82, {1, 0}, "PLAIN", 1);
    f.entry({18, 1}, 1, 0x02, {2, 0}, "SPLAT", 1);
    f.entry({18, 1}, 2, 0xC2, {1, 0}, "LOCKED", 1);
    f.entry({18, 1}, 3, 0x42, {1, 0}, "BOTH", 1);
    f.entry({18, 1}, 4, 0x00, {1, 0}, "SCRATCHED", 1);
    f.entry({18, 1}, 5, 0x82, {1, 0}, "CONF\xA0,8:", 1);
    f.entry({18, 1}, 6, 0x82, {1, 0}, std::string("ZERO\0\xA0X", 7), 1);

    facts_output classic(false);
    int status = -1;
    list_facts(f.data, classic, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(classic.messages, "");
    EXPECT_EQ(classic.entries, (std::vector<recorded_entry>{{"PLAIN", "PRG", 100, 1},
                                                            {"LOCKED", "PRG", 100, 1},
                                                            {"CONF", "PRG", 100, 1},
                                                            {"ZERO", "PRG", 100, 1}}));

    facts_output all(true);
    list_facts(f.data, all, status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(all.messages, "lumbo: Sector chain loops (2,0)\n");
    ASSERT_EQ(all.told.size(), 6u);
    const struct {
        const char* name;
        bool closed, locked;
        std::string art;
    } want[] = {{"PLAIN", true, false, ""}, {"SPLAT", false, false, ""},
                {"LOCKED", true, true, ""},  {"BOTH", false, true, ""},
                {"CONF", true, false, ",8:"}, {"ZERO", true, false, ""}};
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(want[i].name);
        EXPECT_EQ(all.told[i].name, want[i].name);
        EXPECT_EQ(all.told[i].closed, want[i].closed);
        EXPECT_EQ(all.told[i].locked, want[i].locked);
        EXPECT_EQ(all.told[i].art, want[i].art);
        EXPECT_EQ(all.told[i].raw_art, want[i].art);
        EXPECT_EQ(all.told[i].raw.size(), 16u);
        EXPECT_EQ(all.told[i].geos, "");
    }
    EXPECT_EQ(all.told[4].raw, std::string("CONF\xA0,8:") + std::string(8, '\xA0'));
    EXPECT_EQ(all.told[5].raw, std::string("ZERO\0\xA0X", 7) + std::string(9, '\xA0'));
    EXPECT_EQ(all.entries[1], (recorded_entry{"SPLAT", "PRG", 0, 1}));
}

TEST(DiskFacts, GeosFactsOfEntries) {
    disk_fixture f(drive_1541);
    f.link({1, 0}, {0, 0xFF});
    f.entry({18, 1}, 0, 0x83, {1, 0}, "APP", 3);
    f.entry({18, 1}, 1, 0x83, {1, 0}, "FONT", 3);
    f.entry({18, 1}, 2, 0x82, {1, 0}, "PLAIN", 3);
    uint8_t* app = &f.data[f.at(18, 1) + 2];
    app[21] = 1;
    app[22] = 6;
    uint8_t* font = app + 32;
    font[21] = 0;
    font[22] = 8;
    facts_output out(false);
    int status = -1;
    list_facts(f.data, out, status);
    ASSERT_EQ(out.told.size(), 3u);
    EXPECT_EQ(out.told[0].geos, "application");
    EXPECT_TRUE(out.told[0].vlir);
    EXPECT_EQ(out.told[1].geos, "font");
    EXPECT_FALSE(out.told[1].vlir);
    EXPECT_EQ(out.told[2].geos, "");
    EXPECT_FALSE(out.told[2].vlir);
}

}  // namespace
