// Writes the fuzzers' seed corpus, from the fixture builder's records: make-seeds FOLDER
#include "FixturePack.h"
#include "Journal.h"
#include "Layout.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// The folders come first, as an ofstream does not create them. Binary mode keeps the seeds' line
// ends as they are, and the temporary stream closes the file at the end of its statement.
void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// Exactly `size` bytes of comment lines. The last line may be cut: 4620 is 577 lines of 8 bytes
// and 4 bytes more.
std::string header(std::size_t size) {
    std::string h;
    while (h.size() < size) {
        h += "; ----\r\n";
    }
    h.resize(size);
    return h;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    const fs::path out = argv[1];
    using velmo::fixture::itemRecord;
    using velmo::fixture::periodRecord;

    // Pack images: mode byte, split byte, the item file, then the period file.
    std::string items = header(4620);
    // Every third record (3, 6, 9, 12) gets the other name, so both names occur more than once.
    for (int n = 1; n <= 12; ++n) {
        items += itemRecord(n, n % 3 ? u"青龍偃月刀" : u"赤兔馬", 0);
    }
    std::string period = header(16020) + "WISESKILL=8\r\n";
    for (int n = 1; n <= 6; ++n) {
        period += periodRecord(n, n % 2 ? u"諸葛亮" : u"關羽", 0);
    }
    // The pack image fuzzer scales the split byte to the input's length: 40 puts the end of the
    // item file near 40/256 of the seed, wherever the records really end. The mode's low bit puts
    // the bytes into the directory as well.
    for (int split : {40, 90, 200}) {
        for (char mode : {'\0', '\1'}) {
            std::string seed{mode, static_cast<char>(split)};
            seed += items + period;
            write(out / "pack_image" /
                      ("image-" + std::to_string(split) + "-" + std::to_string(mode)),
                  seed);
        }
    }

    // Starts right behind the filler, so the seed holds record bytes.
    write(out / "conversions" / "big5", items.substr(4620, 600));
    write(out / "conversions" / "gbk", "NAME=\xD6\xD0\xCE\xC4\r\n\xCD\xB7\xB7\xA2");
    write(out / "conversions" / "edges", "\x81\x40\xC6\xA1\xF9\xF9\xA2\xCC\xA4\x30\x80\xFF");

    write(
        out / "settings" / "velmo.ini",
        "[ime]\r\nimecode=MS Serif\r\nfont=宋体\r\nsize=12\r\n[path]\r\npath=/games/q2/data.pak\r\n"
        "[address]\r\nd1=1\r\nd2=2\r\nd3=3\r\nd4=4\r\nd5=5\r\n[size]\r\ns1=1\r\n"
        "[wuping]\r\ndwaddr=40000000\r\ndwsize=8848\r\n");
    write(out / "settings" / "quoted", "[path]\npath=\" a,b \"\n; note\n[IME]\nSIZE = 9\n");

    // Covers a byte order mark, quoted commas, doubled quotes, a line break within quotes and
    // empty fields.
    write(out / "csv" / "table",
          "\xEF\xBB\xBFnumber,name,NAME,DESC\r\n0,\xE9\x9D\x92,\"a,b\",\"say \"\"hi\"\"\"\r\n"
          "1,,\"two\r\nlines\",\r\n");
    write(out / "csv" / "lf", "a,b\n\"x\ny\",\n,,\n");
    const std::string sha(64, 'a');
    write(out / "patch" / "two-records",
          "velmo-patch 1\n\nrecord item 7\nname \xE9\x9D\x92\nold-sha256 " + sha +
              "\n| [ITEM]\n| NAME=x\n|\nend\n\nrecord period3 12\nname\nold-sha256 " + sha +
              "\n| end\n| BIO=last\n\\ no line break\n\\ zero bytes 12\nend\n");
    write(out / "patch" / "crlf", "\xEF\xBB\xBFvelmo-patch 1\r\nrecord period5 0\r\nname a\r\n"
                                  "old-sha256 " +
                                      sha + "\r\nend\r\n");

    // Journals: one record in one block run, two records in two runs, and one with nothing.
    velmo::pack::Journal journal;
    journal.packDevice = 2049;
    journal.packInode = 4242;
    journal.packSize = 1 << 20;
    journal.records = {{5000, 300}};
    std::string newBlock = items.substr(0, 4096);
    // The record at 5000 starts 904 bytes into the block at 4096. Changing three bytes there makes
    // the new block differ from the old one inside that record.
    newBlock.replace(5000 - 4096, 3, "NEW");
    journal.blocks = {velmo::pack::journalBlock(4096, items.substr(0, 4096), newBlock)};
    // A fixed nonce gives the same seed files on every run.
    unsigned char nonce[16];
    std::memset(nonce, 7, sizeof nonce);
    write(out / "journal" / "valid", velmo::pack::serializeJournal(journal, nonce));
    // 40000 lies 3136 bytes into the block at 36864, well apart from the first block, so the
    // journal gets a second run.
    journal.records.push_back({40000, 20});
    journal.blocks.push_back(
        velmo::pack::journalBlock(36864, items.substr(0, 4096), items.substr(4096, 4096)));
    const std::string two = velmo::pack::serializeJournal(journal, nonce);
    write(out / "journal" / "two-records", two);
    // Damaged: the header holds, the old bytes do not; and one cut inside the header.
    std::string damaged = two;
    // Flips a single bit 20 bytes before the end and leaves the length as it was.
    damaged[damaged.size() - 20] ^= 0x40;
    write(out / "journal" / "damaged-body", damaged);
    write(out / "journal" / "cut-in-header", two.substr(0, 100));
    // Only the records and blocks go; the pack's device, inode and size stay in the journal.
    journal.records.clear();
    journal.blocks.clear();
    write(out / "journal" / "empty", velmo::pack::serializeJournal(journal, nonce));
    return 0;
}
