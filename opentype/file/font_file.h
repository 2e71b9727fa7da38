#ifndef OPENTYPE_FILE_FONT_FILE_H
#define OPENTYPE_FILE_FONT_FILE_H

#include <cstdint>
#include <vector>

#include "opentype/core/diagnostics.h"
#include "opentype/core/exception.h"
#include "opentype/core/memory_block.h"
#include "opentype/core/progress.h"
#include "opentype/core/tag.h"
#include "util/counted_ptr.h"
#include "util/shared_string.h"

namespace OpenType {

class FontFile;

// Every table of a font: undecoded bytes or a decoded object.
class Table {
public:
    explicit Table(FontFile* owner) : owner_(owner) {}
    virtual ~Table() = default;
    virtual BlockPtr serialise() = 0;
    virtual Tag tag() const = 0;

    FontFile* owner() const noexcept { return owner_; }

protected:
    FontFile* owner_;
};

using TablePtr = util::counted_ptr<Table>;

// A table held as the bytes read from the file.
class RawTable : public Table {
public:
    RawTable(FontFile* owner, const Tag& tag, const BlockPtr& bytes) : Table(owner), tag_(tag), bytes_(bytes) {}
    BlockPtr serialise() override { return bytes_; }
    Tag tag() const override { return tag_; }

private:
    Tag tag_;
    BlockPtr bytes_;
};

// An OpenType file seen as its set of tables, sorted by tag.
class FontFile : public NamedFont {
public:
    FontFile() = default;
    virtual ~FontFile();
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    virtual void read(const util::shared_string& fileName, Progress* progress = nullptr);
    virtual void write(const util::shared_string& fileName);
    virtual void extractAllTables(Progress* progress = nullptr);
    virtual void warning(const util::counted_ptr<Exception>& warning) = 0;

    TablePtr find(const Tag& tag, bool required);
    bool add(const TablePtr& table, bool errorIfPresent);
    bool replace(const TablePtr& table, bool required);
    bool remove(const Tag& tag, bool required);

    const util::shared_string& fileName() const noexcept override { return fileName_; }
    const std::vector<TablePtr>& tables() const noexcept { return tables_; }

    // Hands a new warning with this message to the warning operation.
    void warn(const util::shared_string& message);
    // Hands the warning to the warning operation, keeping it in the record
    // being taken, if any.
    void warn(const util::counted_ptr<Exception>& warning);

protected:
    // Adds the warnings handed out through warn while it lives to the
    // diagnostics of a decoding, so that a failed decoding can be repeated to
    // the letter without decoding again.
    class WarningRecord {
    public:
        WarningRecord(FontFile& file, Diagnostics& diagnostics) : file_(file), outer_(file.warningRecord_) {
            file.warningRecord_ = &diagnostics;
        }
        ~WarningRecord() { file_.warningRecord_ = outer_; }
        WarningRecord(const WarningRecord&) = delete;
        WarningRecord& operator=(const WarningRecord&) = delete;

    private:
        FontFile& file_;
        Diagnostics* outer_;
    };

    // Whether read takes a file of this sfnt version: here only TrueType
    // outlines under their OpenType version.
    virtual bool readsSfntVersion(uint32_t version) const;
    // Writes these tables, sorted by tag, as the file: a font writes its own
    // list with the tables it builds only for the file added.
    void writeTables(const util::shared_string& fileName, const std::vector<TablePtr>& tables);

private:
    static constexpr uint32_t trueTypeVersion = 0x00010000;

    std::vector<TablePtr>::iterator position(const Tag& tag);

    std::vector<TablePtr> tables_;
    util::shared_string fileName_;
    Diagnostics* warningRecord_ = nullptr;
    // Written back as read.
    uint32_t sfntVersion_ = trueTypeVersion;
};

}  // namespace OpenType

#endif
