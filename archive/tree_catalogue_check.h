// The checks a reader makes of an archive of many entries before it creates anything.
//
// The catalogue is read once from start to end, record by record, and every record is
// handed to one CatalogueCheck; memory stays that of the longest name and the chain of
// directories above it, whatever the number of entries. A record that cannot even be
// framed (its magic, its name's length, its end past the records, records that end
// short of recordsSize) stops the pass at once; any other problem is remembered and the
// pass goes on to the end. Either way a CRC-32 that differs wins: damage is reported as
// damage, not as whatever a damaged name happens to spell. After a stop, the reader
// hands the bytes it did not frame to AddUnframed, so that the CRC-32 still covers the
// whole catalogue, and asks Stopped. docs/format.md lists the checks.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "archive/catalogue_tag.h"
#include "archive/strong_records.h"
#include "archive/tree_names.h"
#include "archive/tree_records.h"
#include "common/status.h"

class CatalogueCheck {
 public:
  // The trailer (the last 16 bytes of a file of fileLength bytes) and the catalogue's
  // header. 126 when either is wrong in itself or the catalogue cannot lie in the file.
  StatusCode Begin(const TreeTrailer& trailer, std::uint64_t fileLength, const std::uint8_t header[kCatalogueHeaderSize]);

  // Whether the catalogue is a strong archive's, whose key record the reader hands to
  // TakeKeyRecord straight after Begin, before any entry's record.
  bool ExpectsKeyRecord() const { return strong_ && !keyRecordTaken_; }
  // The key record: counted among the records, in the CRC-32 and the digest. 126 (and
  // the pass ends) for a record of a version, kind or limits it does not know: the
  // records after it cannot be framed when its size is not known.
  StatusCode TakeKeyRecord(const std::uint8_t bytes[kKeyRecordSize]);

  // Whether every record has been handed in: the reader stops asking for more then.
  bool AtEnd() const;

  // Before each record: 126 (and the pass ends) when what is left of the records cannot
  // hold one's fixed part, so that nothing past recordsSize is read as a record.
  StatusCode RoomForRecord();

  // The length of the name that follows the record's fixed part, to be read before Next;
  // 126 (and the pass ends) when it cannot be a name's or the record runs past the end.
  // The fixed part is RecordSize() bytes; after it NameLengthOf, ExtraLength says how
  // many bytes follow the name (a link's target, a file's data map), 0 in version 1.
  StatusCode NameLengthOf(const std::uint8_t* record, std::uint16_t& nameLength);
  int RecordSize() const { return TreeEntryRecordSize(header_.version); }
  std::uint32_t ExtraLength() const { return extraLength_; }

  // The next record: its fixed part, its name (nameLength bytes, as NameLengthOf said)
  // and its extra bytes. 126 when the pass must end here; Ok otherwise, a remembered
  // problem included.
  StatusCode Next(const std::uint8_t* record, std::string_view name, std::string_view extra = {});

  // After the last record: Ok, or the first problem (126, or 127 for a name that cannot
  // be created), 126 for any when the CRC-32 differs.
  StatusCode Finish();

  // After the pass stopped: whether the CRC-32 can still decide (the catalogue lies in the
  // file), and from where to the catalogue's end the bytes have not been added to it.
  bool Placed() const { return placed_; }
  std::uint64_t UnframedFrom() const { return catalogueStart_ + kCatalogueHeaderSize + recordsRead_; }
  std::uint64_t CatalogueEnd() const { return catalogueStart_ + trailer_.catalogueSize; }
  void AddUnframed(const std::uint8_t* bytes, std::size_t size);
  // Once those are added: 126, with the CRC-32's problem when it differs, else the stop's.
  StatusCode Stopped();

  // What the last record handed in says, and where its payload starts in the file.
  const TreeEntry& entry() const { return entry_; }
  std::uint64_t payloadStart() const { return payloadStart_; }
  const CatalogueHeader& header() const { return header_; }
  std::uint64_t catalogueStart() const { return catalogueStart_; }

  // A strong catalogue's key record and, after Finish, its digest (catalogue_tag.h),
  // which the tag is compared with once the password gives the key.
  bool strong() const { return strong_; }
  const KeyRecord& keyRecord() const { return keyRecord_; }
  const std::uint8_t* digest() const { return digestValue_; }

  // Why the pass failed, naming the entry where there is one.
  const std::string& problem() const { return problem_; }

 private:
  StatusCode Stop(const std::string& why);
  void Remember(StatusCode status, std::string_view name, const char* why);
  void CheckFields(std::string_view name);
  void CheckPayload(std::string_view name);
  void CheckPlace(std::string_view name);
  void CheckSealedPayload(std::string_view name);
  void CheckKind(std::string_view name, std::string_view extra);
  void CheckDataMap(std::string_view name, std::string_view extra);
  StatusCode FinishDigest();

  CatalogueHeader header_;
  bool placed_ = false;
  std::uint64_t catalogueStart_ = 0;
  std::uint64_t recordsRead_ = 0;  // bytes of the records so far
  std::uint32_t entriesRead_ = 0;
  std::uint64_t sizesRead_ = 0;
  bool anyFile_ = false;
  std::uint32_t crc_ = 0;
  std::uint64_t payloadsEnd_ = 0;  // where the last file's payload (and index) ended
  TreeEntry entry_;
  std::uint32_t extraLength_ = 0;
  // The files that hard links after them name, by entry number: how many names are
  // still to come. Only such files are held, so memory follows them, not the entries.
  std::map<std::uint32_t, std::uint32_t> linkable_;
  std::uint64_t payloadStart_ = 0;
  bool payloadSeen_ = false;

  // A strong catalogue's: its key record and the digest of the catalogue and trailer.
  bool strong_ = false;
  bool keyRecordTaken_ = false;
  TreeTrailer trailer_;
  KeyRecord keyRecord_;
  CatalogueDigest digest_;
  std::uint8_t digestValue_[kBlake2bSize] = {};

  // The previous name, and the directories above the next entry: each a prefix of
  // openDirectories_ of the length given, shortest first.
  std::string previous_;
  bool previousIsDirectory_ = false;
  std::string deepestDirectory_;
  std::vector<std::size_t> directoryLengths_;
  TreeNameCheck names_;  // what the host can create, each name beside those before it

  StatusCode firstStatus_ = Ok;
  std::string problem_;
};
