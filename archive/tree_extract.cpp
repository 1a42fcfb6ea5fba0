// Extracting and checking an archive of many entries.
//
// The run keeps the directories above the entry at hand open, innermost last. Tree
// order puts everything below a directory straight after it, so an entry that does
// not lie below the innermost one means that one is complete: it is closed then, and
// given its mode and time if this run made it. Every name is a single component in a
// held directory, so nothing anyone has renamed or planted meanwhile can lead the
// run outside the destination.
//
// The directories the run makes are noted in the order made. A run that fails takes
// back those that are still empty, newest first, each from a directory held at that
// moment: the innermost ones as they are let go, those left before from the nearest
// directory still held, so that nothing needs a path from the destination down.
//
// A run on more than one thread gathers its entries in rounds
// (tree_extract_workers.h): the workers make the small files' content whole, and then
// the round's entries are made one by one in tree order exactly as a serial run makes
// them, so the directories, the questions, progress and Cancel see the same sequence.
#include "archive/tree_extract.h"

#include <map>
#include <string_view>
#include <vector>

#include "archive/check.h"
#include "archive/content_end.h"
#include "archive/memory.h"
#include "archive/extract.h"
#include "archive/extraction_client.h"
#include "archive/pipeline.h"
#include "archive/catalogue_tag.h"
#include "archive/strong_config.h"
#include "archive/strong_key.h"
#include "archive/tree_extract_workers.h"
#include "archive/tree_names.h"
#include "archive/tree_walk.h"
#include "platform/host/regular_file.h"
#include "platform/kernel/directories.h"
#include "platform/kernel/files.h"
#include "platform/kernel/secrets.h"
#include "platform/kernel/tree_creation.h"

namespace {

// A directory above the entry at hand, held while the entries below it are made.
struct HeldDirectory {
  win::HDIR handle = win::HDIR_ERROR;
  std::string name;   // its whole name in the archive
  bool made = false;  // by this run: only then does it get the archive's mode and time
  std::uint16_t mode = 0;
  win::FileTimes modified;
  std::size_t madeFrom = 0;  // where the directories made below it begin in TreeRun::made
  std::uint32_t user = 0;    // the owner its record gives, for --same-owner
  std::uint32_t group = 0;
};

// A file that hard links after it name again: what makes it again as a copy, and the
// file this run made for it, held while the links may still come.
struct LinkTarget {
  TreeEntry entry;
  std::uint64_t payloadStart = 0;
  std::uint32_t index = 0;
  std::string extra;
  win::HFILE held = win::HFILE_ERROR;
  std::uint32_t namesToCome = 0;  // hard links still to come: at none, it is let go
};

// Held files beyond these are copied instead, so that the directories keep their handles.
constexpr std::size_t kMostHeldLinkTargets = 64;

struct TreeRun {
  TreeRunReport* report = nullptr;
  std::string password;  // the form that opened the first file
  bool strong = false;   // a strong archive's files open under subkeys of its key instead
  StrongKey key;
  win::HDIR destination = win::HDIR_ERROR;
  bool ownsDestination = false;
  std::vector<HeldDirectory> above;  // outermost first
  std::vector<std::string> made;     // whole names of the directories made, in the order made
  bool unflushed = false;            // a new file was put in place unflushed: the file system is flushed at the end
  TreeSummary summary;               // the catalogue as checked: the visit reads exactly that
  std::map<std::uint32_t, LinkTarget> linkTargets;  // by entry number
  std::size_t heldLinkTargets = 0;
  bool sameOwner = false;  // entries get the owners the catalogue records (version 2, as root)
  OverwriteMemory overwrites;        // an answer given for all the files still to come
  StatusCode firstDamage = Ok;       // the check's first damaged file's status, the run's own
  std::vector<bool> taken;           // by entry index, when only some are: those and the directories above them
  TreeWorkers workers;               // the small files, a round at a time, when more than one thread runs
};

win::FileTimes TimesOf(const TreeEntry& entry) { return {entry.modifiedSeconds, entry.modifiedNanoseconds}; }

win::HDIR InnermostDirectory(const TreeRun& run) {
  return run.above.empty() ? run.destination : run.above.back().handle;
}

std::string_view InnermostName(const TreeRun& run) {
  return run.above.empty() ? std::string_view() : std::string_view(run.above.back().name);
}

// The run stops at the entry for a reason the system gives: both are told.
StatusCode StoppedBySystem(TreeRun& run, std::string_view entry) {
  run.report->reason = host::LastSystemReason();
  run.report->entry.assign(entry);
  return CreateFailed;
}

// Takes back the directories made below the held one (directoryName in the archive,
// empty for the destination) from made[from] on, newest first, each only while it is
// empty; a failed run leaves only what it completed. They are forgotten either way.
void TakeBackMadeBelow(TreeRun& run, win::HDIR directory, std::string_view directoryName, std::size_t from) {
  const std::size_t skipped = directoryName.empty() ? 0 : directoryName.size() + 1;
  for (std::size_t i = run.made.size(); i-- > from;) {
    const std::string_view below = std::string_view(run.made[i]).substr(skipped);
    const std::string last(LastComponentOf(below));
    if (ParentOf(below).empty()) {
      win::RemoveEmptyDirectory(directory, last.c_str());
      continue;
    }
    const win::HDIR holder = win::OpenDirectoryBelow(directory, std::string(ParentOf(below)).c_str());
    if (holder == win::HDIR_ERROR) continue;
    win::RemoveEmptyDirectory(holder, last.c_str());
    win::CloseDirectory(holder);
  }
  run.made.resize(from);
}

// With --same-owner, what this run has just made gets the owner its record gives: 0,
// or 127 when the system refuses it.
StatusCode GiveOwner(TreeRun& run, win::HDIR directory, const std::string& last, std::uint32_t user,
                     std::uint32_t group) {
  if (!run.sameOwner) return Ok;
  return win::GiveOwnerIn(directory, last.c_str(), user, group) == 0 ? Ok : CreateFailed;
}

// A link or file this run made, given its recorded owner (--same-owner).
StatusCode GiveOwnedLink(TreeRun& run, const TreeVisit& visit) {
  const std::string last(LastComponentOf(visit.name));
  if (GiveOwner(run, InnermostDirectory(run), last, visit.entry.userId, visit.entry.groupId) == Ok) return Ok;
  return StoppedBySystem(run, visit.name);
}

// Closes the innermost directory and, when this run made it, gives it its mode and
// time: nothing more will be written in it. After a failure, what the run made in it
// and it itself are taken back first where empty; what stays gets its mode and time.
StatusCode LeaveDirectory(TreeRun& run, bool failed) {
  HeldDirectory left = std::move(run.above.back());
  run.above.pop_back();
  if (failed) TakeBackMadeBelow(run, left.handle, left.name, left.madeFrom);
  win::CloseDirectory(left.handle);
  if (!left.made) return Ok;
  const std::string last(LastComponentOf(left.name));
  const win::HDIR parent = InnermostDirectory(run);
  if (failed) {
    run.made.pop_back();  // its own name, the last one left
    if (win::RemoveEmptyDirectory(parent, last.c_str()) == 0) return Ok;
  }
  if (win::GiveDirectoryModeAndTimes(parent, last.c_str(), left.mode, left.modified) == 0 &&
      GiveOwner(run, parent, last, left.user, left.group) == Ok) {
    return Ok;
  }
  // The directory is where the run stopped, not the entry that came after it.
  return failed ? CreateFailed : StoppedBySystem(run, left.name);
}

// Leaves every directory that name does not lie below; the first failure, or 0.
StatusCode LeaveUntilAbove(TreeRun& run, std::string_view name) {
  StatusCode status = Ok;
  while (!run.above.empty() && !IsBelow(name, run.above.back().name)) {
    const StatusCode left = LeaveDirectory(run, status != Ok);
    if (status == Ok) status = left;
  }
  return status;
}

// Makes the directory (or takes the one there) and holds it as the innermost. Anything
// else in its place, a link to a directory included, is refused: 127.
StatusCode EnterDirectory(TreeRun& run, const TreeVisit& visit) {
  const win::HDIR parent = InnermostDirectory(run);
  const std::string last(LastComponentOf(visit.name));
  HeldDirectory held{win::HDIR_ERROR, std::string(visit.name), false, visit.entry.mode, TimesOf(visit.entry)};
  held.user = visit.entry.userId;
  held.group = visit.entry.groupId;
  switch (win::KindOfEntryIn(parent, last.c_str())) {
    case win::EntryKind::Missing:
      if (win::MakeDirectoryIn(parent, last.c_str()) != 0) return StoppedBySystem(run, visit.name);
      held.made = true;
      run.made.push_back(held.name);
      break;
    case win::EntryKind::Directory:
      break;
    default:
      return CreateFailed;
  }
  held.madeFrom = run.made.size();
  // Running out of handles here means the tree is deeper than this process may hold
  // directories open: the system's reason says so. One made in vain goes at once, from
  // the parent at hand, since no handle may be left to reach it by later.
  held.handle = win::OpenDirectoryIn(parent, last.c_str());
  if (held.handle == win::HDIR_ERROR) {
    const StatusCode status = StoppedBySystem(run, visit.name);
    if (held.made) {
      run.made.pop_back();
      win::RemoveEmptyDirectory(parent, last.c_str());
    }
    return status;
  }
  run.above.push_back(std::move(held));
  return Ok;
}

// Where the file's payload and its index lie, and a strong file's keys for both.
EntrySource SourceOf(win::HFILE file, const TreeVisit& visit, const TreeRun& run, const EntryKeys& keys) {
  EntrySource source = TreeFileSource(file, visit.payloadStart, visit.entry.payloadSize, visit.entry.pieceIndexSize);
  if (run.strong) {
    source.payloadKey = keys.payload;
    source.indexKey = keys.index;
  }
  return source;
}

// The pipeline over one file's payload under the password the first file took; a
// key-check block that disagrees now is damage. A strong file opens under its own keys.
StatusCode OpenFileContent(win::HFILE file, const TreeVisit& visit, const TreeRun& run, EntryKeys& keys,
                           ByteSource*& top) {
  const EntryHeader header = TreeFileAsEntry(visit.header, visit.entry);
  if (run.strong) {
    if (!MakeEntryKeys(run.key, visit.index, keys)) return BadArchive;
    return OpenSealedPayloadAt(file, header, keys.payload, visit.payloadStart, visit.entry.payloadSize, top);
  }
  const StatusCode status =
      OpenPayloadAt(file, header, run.password.c_str(), visit.payloadStart, visit.entry.payloadSize, top);
  return status == BadPassword ? BadArchive : status;
}

// A strong archive's key from the password as typed (its bytes are the key's, with no
// second form), then the catalogue's tag under it, and the configuration the front acts
// on against the one the tag authenticates: 86, or 126 for a changed catalogue or
// configuration.
StatusCode OpenTreeKey(const TreeSummary& summary, const char* typed, TreeRun& run) {
  run.strong = true;
  const std::string_view password = typed != nullptr ? typed : "";
  TheExtractionClient().ShowCheckingPassword();
  StatusCode status = OpenStrongKey(summary.keyRecord, reinterpret_cast<const std::uint8_t*>(password.data()),
                                    password.size(), run.key);
  if (status == Ok) status = CheckCatalogueTag(run.key, summary.digest, summary.keyRecord, run.report->problem);
  if (status == Ok) status = CheckConfigurationInUse(summary.keyRecord, run.report->problem);
  return status;
}

// Tries the password on the first file, as typed and then in its other form; the form
// that opens it is the run's. 86 when neither does.
StatusCode ChoosePassword(win::HFILE file, const TreeSummary& summary, const char* typed, std::string& chosen) {
  chosen = typed != nullptr ? typed : "";
  if (summary.files == 0 || CipherKindOf(summary.header) == 0) return Ok;
  const EntryHeader header = TreeFileAsEntry(summary.header, summary.firstFile);
  const std::uint64_t size = summary.firstFile.payloadSize;
  ByteSource* top = nullptr;
  StatusCode status = OpenPayloadAt(file, header, chosen.c_str(), summary.firstFileStart, size, top);
  std::string legacy;
  if (status == BadPassword && OtherPasswordForm(typed, legacy)) {
    status = OpenPayloadAt(file, header, legacy.c_str(), summary.firstFileStart, size, top);
    if (status == Ok) chosen.swap(legacy);
    win::WipeSecret(legacy);
  }
  if (status == Ok) top->Close(top);
  return status;
}

StatusCode BeginRun(win::HFILE file, const char* password, TreeRun& run) {
  const TreeSummary& summary = run.summary;
  if (StatusCode status = CheckTree(file, run.summary, run.report->problem)) return status;
  // Only a catalogue of version 2 records owners; one of version 1 leaves them the user's.
  const ExtractionClient& client = TheExtractionClient();
  run.sameOwner = client.SameOwner != nullptr && client.SameOwner() && win::MayGiveOwners() &&
                  summary.header.version == kTreeLinksVersion;
  run.report->files = summary.files;
  if (summary.strong) return OpenTreeKey(summary, password, run);
  return ChoosePassword(file, summary, password, run.password);
}

void Counted(TreeRun& run, const TreeVisit& visit) {
  ++run.report->filesDone;
  run.report->bytesDone += visit.entry.fileSize;
}

StatusCode ExtractSparseFile(win::HFILE file, TreeRun& run, const TreeVisit& visit, bool& kept);
StatusCode FileMade(TreeRun& run, const TreeVisit& visit);

// A file kept as it stood: counted, and its share of the progress passed over.
StatusCode KeptAsItWas(TreeRun& run, const TreeVisit& visit) {
  ++run.report->filesKept;
  return AdvanceProgressBy(visit.entry.fileSize);
}

// A tree's file's output (in place in a directory this run made), flushed with the others at the end and asked about
// with the run's memory of the overwrite question. Creating refuses with 125 only for a
// file the person keeps: it is then passed over (kept) and the run goes on. The content
// is closed on any refusal.
StatusCode CreateTreeOutput(TreeRun& run, const TreeVisit& visit, ByteSource* top, OutputFile& output, bool& kept) {
  const std::string name(visit.name);
  const std::string last(LastComponentOf(visit.name));
  output.flushLater = true;
  output.many = &run.overwrites;
  output.privateDirectory = !run.above.empty() && run.above.back().made;
  const StatusCode status = CreateOutputFileIn(InnermostDirectory(run), last.c_str(), name.c_str(), output);
  if (status == Ok) return Ok;
  run.report->reason = output.failure;
  top->Close(top);
  if (status != Cancelled) return status;
  kept = true;
  return KeptAsItWas(run, visit);
}

// The file made from its open content (top, closed either way) as header describes it:
// asked about, written, completed and held for its links.
StatusCode WriteTreeFile(TreeRun& run, const TreeVisit& visit, const EntryHeader& header, const EntrySource& source,
                         ByteSource* top, bool& kept, const std::uint8_t* content = nullptr) {
  const std::string name(visit.name);
  const std::string last(LastComponentOf(visit.name));
  const win::FileTimes modified = TimesOf(visit.entry);
  OutputFile output;
  output.modified = &modified;
  output.mode = visit.entry.mode;
  output.content = content;
  if (StatusCode status = CreateTreeOutput(run, visit, top, output, kept); status != Ok || kept) return status;
  const StatusCode status = WriteContentTo(header, source, last.c_str(), name.c_str(), top, output);
  run.report->reason = output.failure;
  if (status == Ok && !output.replacing) run.unflushed = true;
  return status == Ok ? FileMade(run, visit) : status;
}

StatusCode ExtractFile(win::HFILE file, TreeRun& run, const TreeVisit& visit, bool& kept) {
  if (IsSparse(visit.entry)) return ExtractSparseFile(file, run, visit, kept);
  EntryKeys keys;
  ByteSource* top = nullptr;
  if (StatusCode status = OpenFileContent(file, visit, run, keys, top)) return status;
  return WriteTreeFile(run, visit, TreeFileAsEntry(visit.header, visit.entry), SourceOf(file, visit, run, keys), top,
                       kept);
}

// A file the workers made whole, written from their content as a stored one would be;
// its pipeline is an empty one that only ends.
StatusCode ExtractWorkedFile(TreeRun& run, const TreeVisit& visit, const std::uint8_t* content, bool& kept) {
  MemorySource memory;
  ByteSource* top = OpenMemorySource(memory, content, 0);
  EntryHeader header = MakeEntryHeader(visit.header.keyBits, 0, 0, 0);
  header.fileSize = visit.entry.contentSize;
  return WriteTreeFile(run, visit, header, EntrySource{}, top, kept, content);
}

// Writes each data range where it lies and leaves the holes between unwritten, the
// length set last; the holes count on the progress bar as the bytes they stand for.
StatusCode WriteDataRanges(const TreeVisit& visit, ByteSource* top, win::HFILE output) {
  std::uint64_t end = 0;
  for (std::size_t at = 0; at < visit.extra.size(); at += kDataMapPairSize) {
    const DataRange range = DecodeDataRange(reinterpret_cast<const std::uint8_t*>(visit.extra.data() + at));
    if (StatusCode status = AdvanceProgressBy(range.offset - end)) return status;
    if (win::PlaceWriteAt(output, range.offset) != 0) return DiskFull;
    if (StatusCode status = CopyToFile(top, output, range.length)) return status;
    end = range.offset + range.length;
  }
  if (StatusCode status = AdvanceProgressBy(visit.entry.fileSize - end)) return status;
  if (win::SetFileLength(output, visit.entry.fileSize) != 0) return DiskFull;
  if (!IsCompressed(visit.entry)) return Ok;
  auto* buffer = static_cast<std::uint8_t*>(AllocBlock(kContentBlockSize));
  if (buffer == nullptr) return NoMemory;
  const StatusCode status = ExpectContentEnd(TreeFileAsEntry(visit.header, visit.entry), top, buffer);
  FreeBlock(buffer);
  return status;
}

// A file with holes: its content (the data ranges back to back) read serially and
// written range by range, then completed as any file of the tree is.
StatusCode ExtractSparseFile(win::HFILE file, TreeRun& run, const TreeVisit& visit, bool& kept) {
  EntryKeys keys;
  ByteSource* top = nullptr;
  if (StatusCode status = OpenFileContent(file, visit, run, keys, top)) return status;
  const std::string name(visit.name);
  const std::string last(LastComponentOf(visit.name));
  OutputFile output;
  if (StatusCode status = CreateTreeOutput(run, visit, top, output, kept); status != Ok || kept) return status;
  const ExtractionClient& client = TheExtractionClient();
  client.PushProgress(visit.entry.fileSize);
  client.ShowDecrypting(name.c_str());
  StatusCode status = WriteDataRanges(visit, top, output.file);
  client.PopProgress();
  const StatusCode closed = top->Close(top);
  if (status == Ok) status = closed;
  if (status == Ok && win::GiveModeAndTimes(output.file, visit.entry.mode, TimesOf(visit.entry)) != 0) {
    run.report->reason = host::LastSystemReason();
    status = CreateFailed;
  }
  if (status == Ok && output.replacing && win::FlushFile(output.file) != 0) status = DiskFull;
  if (win::_lclose(output.file) == win::HFILE_ERROR && status == Ok) status = DiskFull;
  if (status == Ok && PutOutputInPlace(last.c_str(), output) != 0) {
    run.report->reason = output.failure;
    status = CreateFailed;
  }
  if (status != Ok) {
    win::DeleteIn(output.directory, output.temporaryName);
    return status;
  }
  if (!output.replacing) run.unflushed = true;
  if (StatusCode made = FileMade(run, visit)) return made;
  return AdvanceProgressBy(visit.entry.fileSize);
}

// Before a file that hard links name again is made: what they need to copy it from the
// archive, whatever becomes of the file itself (kept as it was, or made).
void NoteLinkTarget(TreeRun& run, const TreeVisit& visit) {
  if ((visit.entry.flags & kTreeLinkedLaterFlag) == 0) return;
  run.linkTargets[visit.index] = LinkTarget{visit.entry, visit.payloadStart, visit.index, std::string(visit.extra),
                                            win::HFILE_ERROR, visit.entry.linkedEntry};
}

// Once this run has made it: the file held, so that the links name that very file.
void HoldLinkTarget(TreeRun& run, const TreeVisit& visit) {
  const auto found = run.linkTargets.find(visit.index);
  if (found == run.linkTargets.end() || found->second.held != win::HFILE_ERROR ||
      run.heldLinkTargets == kMostHeldLinkTargets) {
    return;
  }
  const std::string last(LastComponentOf(visit.name));
  found->second.held = win::HoldMadeFile(InnermostDirectory(run), last.c_str());
  if (found->second.held != win::HFILE_ERROR) ++run.heldLinkTargets;
}

// A file this run has just made: held for the hard links to it, then given its owner.
StatusCode FileMade(TreeRun& run, const TreeVisit& visit) {
  HoldLinkTarget(run, visit);
  return GiveOwnedLink(run, visit);
}

void ReleaseLinkTargets(TreeRun& run) {
  for (auto& [index, target] : run.linkTargets) win::ReleaseMadeFile(target.held);
  run.linkTargets.clear();
  run.heldLinkTargets = 0;
}

// A symbolic link, made as a link holding the archive's text. One already there with
// that very text is taken as it is; anything else in its place is refused. A host that
// makes no links (Windows) leaves it out and says so at the end.
StatusCode ExtractSymbolicLink(TreeRun& run, const TreeVisit& visit) {
  const std::string last(LastComponentOf(visit.name));
  const std::string target(visit.extra);
  if (!win::MakesSymbolicLinks()) {
    run.report->linksLeftOut.emplace_back(visit.name);
    return Ok;
  }
  const win::HDIR directory = InnermostDirectory(run);
  if (win::MakeSymbolicLinkIn(directory, last.c_str(), target.c_str(), TimesOf(visit.entry)) == 0) {
    return GiveOwnedLink(run, visit);
  }
  const win::EntryKind there = win::KindOfEntryIn(directory, last.c_str());
  if (there == win::EntryKind::Link && win::LinkHoldsTarget(directory, last.c_str(), target.c_str())) return Ok;
  // A file or another link of that name is replaced as a file would be, once the
  // question allows it; a directory or anything else never is.
  if (there != win::EntryKind::Link && there != win::EntryKind::File) return StoppedBySystem(run, visit.name);
  const std::string shown(visit.name);
  // Kept as it stood when the person says so (125 from the question): the run goes on.
  if (StatusCode status = AskToReplace(shown.c_str(), &run.overwrites)) return status == Cancelled ? Ok : status;
  if (win::ReplaceWithSymbolicLinkIn(directory, last.c_str(), target.c_str(), TimesOf(visit.entry)) == 0) {
    return GiveOwnedLink(run, visit);
  }
  return StoppedBySystem(run, visit.name);
}

// Another name of a file this run made: a hard link to the file held, or else a copy
// of that entry's content, made from the archive as the entry itself was. Only a file
// of this run is ever named: the link's number leads to nothing else.
StatusCode ExtractHardLink(win::HFILE file, TreeRun& run, const TreeVisit& visit) {
  const auto found = run.linkTargets.find(visit.entry.linkedEntry);
  if (found == run.linkTargets.end()) return BadArchive;  // the check has seen to it; a change since is not followed
  const LinkTarget& target = found->second;
  const std::string last(LastComponentOf(visit.name));
  StatusCode status = Ok;
  if (target.held == win::HFILE_ERROR ||
      win::LinkMadeFileIn(target.held, InnermostDirectory(run), last.c_str()) != 0) {
    const TreeVisit copy{visit.header, target.entry, visit.name, target.payloadStart, target.index, target.extra};
    bool kept = false;
    status = ExtractFile(file, run, copy, kept);
    if (status == Ok && !kept) run.report->bytesDone += target.entry.fileSize;
  }
  LinkTarget& left = found->second;
  if (status == Ok && --left.namesToCome == 0) {
    if (left.held != win::HFILE_ERROR) --run.heldLinkTargets;
    win::ReleaseMadeFile(left.held);
    run.linkTargets.erase(found);
  }
  return status;
}

// Which entries a selection takes, by index, the directories above each taken one
// among them; tree order puts a directory before everything below it.
struct Choosing {
  TreeSelection* selection = nullptr;
  std::vector<bool> taken;
  std::vector<std::pair<std::string, std::uint32_t>> above;  // open directories, outermost first
};

StatusCode VisitForChoosing(win::HFILE, const TreeVisit& visit, void* context) {
  auto& choosing = *static_cast<Choosing*>(context);
  while (!choosing.above.empty() && !IsBelow(visit.name, choosing.above.back().first)) choosing.above.pop_back();
  if (choosing.taken.size() <= visit.index) choosing.taken.resize(visit.index + 1, false);
  if (choosing.selection->Takes(visit.name)) {
    choosing.taken[visit.index] = true;
    for (const auto& directory : choosing.above) choosing.taken[directory.second] = true;
  }
  if (IsDirectory(visit.entry)) choosing.above.emplace_back(std::string(visit.name), visit.index);
  return Ok;
}

// Makes one entry the run takes, in tree order: a file from the workers' content when
// they made it whole (content), else through the serial pipeline, which says what is
// wrong with it.
StatusCode MakeEntry(win::HFILE file, TreeRun& run, const TreeVisit& visit, const std::uint8_t* content) {
  run.report->entry.assign(visit.name);
  if (StatusCode status = LeaveUntilAbove(run, visit.name)) return status;
  // The check has seen to it already; a catalogue changed since is not followed.
  if (ParentOf(visit.name) != InnermostName(run)) return BadArchive;
  if (IsDirectory(visit.entry)) return EnterDirectory(run, visit);
  if (IsSymbolicLink(visit.entry)) return ExtractSymbolicLink(run, visit);
  if (IsHardLink(visit.entry)) return ExtractHardLink(file, run, visit);
  NoteLinkTarget(run, visit);
  bool kept = false;
  const StatusCode status =
      content != nullptr ? ExtractWorkedFile(run, visit, content, kept) : ExtractFile(file, run, visit, kept);
  if (status == Ok && !kept) Counted(run, visit);
  return status;
}

// The round gathered so far, worked, then made entry by entry in tree order. A round
// whose payloads cannot be read is made serially all through, as it would have been.
// More rounds come after it unless it is the last.
StatusCode ExtractRound(win::HFILE file, TreeRun& run, bool last) {
  if (run.workers.empty()) return Ok;
  run.workers.Work(file);
  StatusCode status = Ok;
  for (const RoundFile& done : run.workers.files()) {
    const TreeVisit visit{run.summary.header, done.entry, done.name, done.payloadStart, done.index, done.extra};
    const bool whole = done.worked && done.good;
    if ((status = MakeEntry(file, run, visit, whole ? done.content : nullptr)) != Ok) break;
  }
  run.workers.Clear();
  // A run of many rounds has the disk write its new files back meanwhile, so that the
  // one flush at its end does not wait for all of them.
  if (status == Ok && !last && run.unflushed) win::StartFlushingFileSystemOf(run.destination);
  return status;
}

StatusCode VisitForExtraction(win::HFILE file, const TreeVisit& visit, void* context) {
  auto& run = *static_cast<TreeRun*>(context);
  if (!run.taken.empty() && (visit.index >= run.taken.size() || !run.taken[visit.index])) {
    // A file left out may still be named again by a link that is taken: that link is
    // then made as a copy of it, from the archive.
    if (IsTreeFile(visit.entry)) NoteLinkTarget(run, visit);
    return Ok;
  }
  if (!run.workers.running()) return MakeEntry(file, run, visit, nullptr);
  // Every entry taken joins the round, so that all are made in tree order once the
  // workers are done with its files.
  if (!run.workers.Fits(visit.entry)) {
    if (StatusCode status = ExtractRound(file, run, false)) return status;
  }
  run.workers.Add(visit.entry, visit.name, visit.extra, visit.payloadStart, visit.index);
  return Ok;
}

// One file read through the serial pipeline: damage is noted and the check goes on.
StatusCode CheckFileSerially(win::HFILE file, TreeRun& run, const TreeVisit& visit) {
  run.report->entry.assign(visit.name);
  EntryKeys keys;
  ByteSource* top = nullptr;
  StatusCode status = OpenFileContent(file, visit, run, keys, top);
  if (status == Ok) {
    status = CheckContent(TreeFileAsEntry(visit.header, visit.entry), SourceOf(file, visit, run, keys), top);
  }
  if (status == Ok) {
    Counted(run, visit);
    return Ok;
  }
  // Only what stops every file alike ends the check; damage is one file's, and the
  // files after it are read all the same.
  if (status == Cancelled || status == NoMemory) return status;
  run.report->damaged.push_back(run.report->entry);
  if (run.firstDamage == Ok) run.firstDamage = status;
  return Ok;
}

// The round handed to the workers, taken back in tree order once they are done: a file
// they made whole is counted, any other read again serially, which says what is wrong
// with it. A round whose payloads could not be read is read serially all through.
StatusCode CheckHandedRound(win::HFILE file, TreeRun& run) {
  if (!run.workers.handed()) return Ok;
  run.workers.Await();
  StatusCode status = Ok;
  for (const RoundFile& done : run.workers.files()) {
    const TreeVisit visit{run.summary.header, done.entry, done.name, done.payloadStart, done.index, done.extra};
    if (done.worked && done.good) {
      Counted(run, visit);
    } else if ((status = CheckFileSerially(file, run, visit)) != Ok) {
      break;
    }
  }
  run.workers.Clear();
  return status;
}

// The round gathered so far is read while the workers still work the one before, which
// is then taken back, and handed to them in its place; the last is taken back as well.
StatusCode CheckRound(win::HFILE file, TreeRun& run, bool last) {
  const bool gathered = !run.workers.empty();
  if (gathered) run.workers.ReadGathered(file);
  StatusCode status = CheckHandedRound(file, run);
  if (status == Ok && gathered) run.workers.HandGathered();
  if (status == Ok && last) status = CheckHandedRound(file, run);
  return status;
}

StatusCode VisitForCheck(win::HFILE file, const TreeVisit& visit, void* context) {
  auto& run = *static_cast<TreeRun*>(context);
  if (!IsTreeFile(visit.entry)) return Ok;
  if (!run.workers.running()) return CheckFileSerially(file, run, visit);
  // Every file joins the round, those the workers do not take as well, so that all are
  // judged in tree order.
  if (!run.workers.Fits(visit.entry)) {
    if (StatusCode status = CheckRound(file, run, false)) return status;
  }
  run.workers.Add(visit.entry, visit.name, visit.extra, visit.payloadStart, visit.index);
  return Ok;
}

// The destination the run holds, or the current directory held for this run alone.
bool HoldDestination(TreeRun& run) {
  const ExtractionClient& client = TheExtractionClient();
  run.destination = client.HeldDestination();
  run.ownsDestination = run.destination == win::HDIR_ERROR;
  if (run.ownsDestination) run.destination = client.OpenCurrentDirectory();
  return run.destination != win::HDIR_ERROR;
}

// The workers for the run's small files, under the key or password that opened the first.
void StartWorkers(TreeRun& run) {
  if (run.strong) {
    run.workers.Start(run.key);
  } else {
    run.workers.Start(run.summary.header, run.password);
  }
}

StatusCode EndRun(TreeRun& run, StatusCode status) {
  run.workers.Stop();
  ReleaseLinkTargets(run);
  while (!run.above.empty()) {
    const StatusCode left = LeaveDirectory(run, status != Ok);
    if (status == Ok) status = left;
  }
  // The files completed stay after a failure or Cancel too, so they are flushed then as
  // well; success is said only once they are on the disk.
  if (run.unflushed && win::FlushFileSystemOf(run.destination) != 0 && status == Ok) status = DiskFull;
  if (status != Ok) TakeBackMadeBelow(run, run.destination, {}, 0);
  if (run.ownsDestination) win::CloseDirectory(run.destination);
  win::WipeSecret(run.password);
  WipeStrongKey(run.key);
  if (status == Ok) run.report->entry.clear();
  return status;
}

}  // namespace

StatusCode ExtractTree(win::HFILE file, const char* password, TreeRunReport& report, TreeSelection* selection) {
  report = TreeRunReport{};
  TreeRun run;
  run.report = &report;
  StatusCode status = BeginRun(file, password, run);
  if (status == Ok && selection != nullptr && !selection->TakesEverything()) {
    Choosing choosing{selection, {}, {}};
    status = VisitTree(file, run.summary, VisitForChoosing, &choosing);
    run.taken = std::move(choosing.taken);
    // Nothing taken still reads as a selection: no entry is made.
    if (run.taken.empty()) run.taken.push_back(false);
  }
  if (status == Ok && !HoldDestination(run)) status = CreateFailed;
  if (status == Ok) StartWorkers(run);
  if (status == Ok) status = VisitTree(file, run.summary, VisitForExtraction, &run);
  if (status == Ok) status = ExtractRound(file, run, true);
  return EndRun(run, status);
}

StatusCode CheckTreeContents(win::HFILE file, const char* password, TreeRunReport& report) {
  report = TreeRunReport{};
  TreeRun run;
  run.report = &report;
  StatusCode status = BeginRun(file, password, run);
  if (status == Ok) StartWorkers(run);
  if (status == Ok) status = VisitTree(file, run.summary, VisitForCheck, &run);
  if (status == Ok) status = CheckRound(file, run, true);
  // Read to the end: the run's status and entry are the first damaged file's.
  if (status == Ok && run.firstDamage != Ok) {
    status = run.firstDamage;
    report.entry = report.damaged.front();
  }
  return EndRun(run, status);
}
