// What the fronts do with an archive, whichever its layout.
#include "archive/archive_actions.h"

#include <cstring>
#include <map>

#include "archive/check.h"
#include "archive/entry_name.h"
#include "archive/extract.h"
#include "archive/tree_walk.h"
#include "archive/walk.h"
#include "platform/kernel/files.h"
#include "platform/kernel/host_names.h"
#include "platform/kernel/module.h"

namespace {

// The program's own file, open for reading; HFILE_ERROR when it cannot be opened.
win::HFILE OpenProgramFile() {
  char path[win::kPathSize];
  win::GetModuleFileName(win::ProgramInstance(), path, win::kPathSize);
  return win::_lopen(path, win::OF_READ);
}

// Whether the program's file ends as a tree; false as well when it cannot be opened,
// which the single entry's walk then reports as it always has.
bool IsTreeArchive() {
  // This handle is closed before the answer is used. The action that follows opens the file again,
  // so nothing depends on where EndsAsTree leaves the position.
  const win::HFILE file = OpenProgramFile();
  if (file == win::HFILE_ERROR) return false;
  const bool tree = EndsAsTree(file);
  win::_lclose(file);
  return tree;
}

// Runs action over the program's file, open for it; 126 when it cannot be opened.
template <typename Action>
StatusCode WithProgramFile(Action action) {
  const win::HFILE file = OpenProgramFile();
  if (file == win::HFILE_ERROR) return BadArchive;
  const StatusCode status = action(file);
  win::_lclose(file);
  return status;
}

// A single entry's name is stored in the clear: every front judges it before it asks
// for a password or reads any content, as a tree's names are judged in its catalogue's
// check, so that listing, checking and extracting refuse the same archives.
const char* NameProblem(const char* name, std::string* problem) {
  const char* why = EntryNameProblem(name);
  // A name the archive allows but this host would not keep as it is (Windows: CON,
  // nul.txt, a trailing dot) is refused as early, with its own reason.
  if (why == nullptr) why = win::HostNameProblem(name);
  if (why != nullptr && problem != nullptr) *problem = name[0] == '\0' ? why : std::string(name) + ": " + why;
  return why;
}

// A walk whose visitor only meets an entry of a name that can be extracted (127 otherwise).
struct JudgedWalk {
  EntryVisitor visitor;
  void* context;
};

StatusCode VisitJudged(win::HFILE file, const EntryHeader& header, const char* name, void* context) {
  const auto& walk = *static_cast<JudgedWalk*>(context);
  if (NameProblem(name, nullptr) != nullptr) return CreateFailed;
  return walk.visitor(file, header, name, walk.context);
}

StatusCode WalkJudged(EntryVisitor visitor, void* context) {
  JudgedWalk walk{visitor, context};
  return WalkArchive(VisitJudged, &walk);
}

struct Noting {
  ArchiveSummary& summary;
  std::string& problem;
};

StatusCode NoteEntry(win::HFILE file, const EntryHeader& header, const char* name, void* context) {
  auto& noting = *static_cast<Noting*>(context);
  if (NameProblem(name, &noting.problem) != nullptr) return CreateFailed;
  ArchiveSummary& summary = noting.summary;
  summary.entries = summary.files = 1;
  summary.totalSize = header.fileSize;
  summary.encrypted = CipherKindOf(header) != 0;
  summary.keyBits = header.keyBits;
  const win::LONG payload = win::_llseek(file, 0, win::FILE_CURRENT);
  const std::int64_t entryStart = std::int64_t{payload} - kEntryHeaderSize - header.nameLength;
  summary.imageEnd = payload != win::HFILE_ERROR && entryStart >= 0 ? static_cast<std::uint64_t>(entryStart) : 0;
  return Ok;
}

StatusCode SummarizeTree(win::HFILE file, ArchiveSummary& summary, std::string& problem) {
  TreeSummary tree;
  if (StatusCode status = CheckTree(file, tree, problem)) return status;
  summary.tree = true;
  summary.entries = tree.header.entryCount;
  summary.files = tree.files;
  summary.totalSize = tree.header.totalSize;
  summary.encrypted = CipherKindOf(tree.header) != 0;
  summary.imageEnd = tree.imageEnd;
  summary.keyBits = tree.header.keyBits;
  summary.strong = tree.strong;
  summary.kdfLimits = tree.keyRecord.limits;
  std::memcpy(summary.configDigest, tree.keyRecord.configDigest, sizeof summary.configDigest);
  return Ok;
}

struct Listing {
  ListedEntryVisitor visitor;
  void* context;
  TreeSelection* selection;  // null for every entry
  std::map<std::uint32_t, std::string> namedAgain;  // the files that hard links name, by entry number
};

StatusCode ListSingleEntry(win::HFILE, const EntryHeader& header, const char* name, void* context) {
  const auto& listing = *static_cast<Listing*>(context);
  if (listing.selection != nullptr && !listing.selection->Takes(name)) return Ok;
  ListedEntry listed;
  listed.name = name;
  listed.size = header.fileSize;
  const ModeAndTime kept = ModeAndTimeOf(header);
  listed.hasModeAndTime = kept.present;
  listed.mode = kept.mode;
  listed.modifiedSeconds = kept.seconds;
  listing.visitor(listed, listing.context);
  return Ok;
}

StatusCode ListTreeEntry(win::HFILE, const TreeVisit& visit, void* context) {
  auto& listing = *static_cast<Listing*>(context);
  // A file that later names link to is remembered, taken or not, so that they can say so.
  if (IsTreeFile(visit.entry) && (visit.entry.flags & kTreeLinkedLaterFlag) != 0) {
    listing.namedAgain[visit.index] = std::string(visit.name);
  }
  if (listing.selection != nullptr && !listing.selection->Takes(visit.name)) return Ok;
  ListedEntry listed;
  listed.name = visit.name;
  listed.directory = IsDirectory(visit.entry);
  listed.size = visit.entry.fileSize;
  if (IsSymbolicLink(visit.entry)) listed.linkTarget = visit.extra;
  listed.hardLink = IsHardLink(visit.entry);
  if (listed.hardLink) {
    const auto found = listing.namedAgain.find(visit.entry.linkedEntry);
    if (found != listing.namedAgain.end()) listed.linkedName = found->second;
  }
  listed.hasModeAndTime = true;
  listed.mode = visit.entry.mode;
  listed.modifiedSeconds = visit.entry.modifiedSeconds;
  listing.visitor(listed, listing.context);
  return Ok;
}

// The single entry's report: its one file done or not.
StatusCode ReportSingle(StatusCode status, TreeRunReport& report) {
  // Clears what an earlier run left; a failed walk thus reports 0 of 1 files done.
  report = TreeRunReport{};
  report.files = 1;
  if (status == Ok) report.filesDone = 1;
  return status;
}

}  // namespace

StatusCode SummarizeArchive(ArchiveSummary& summary, std::string* problem) {
  summary = ArchiveSummary{};
  std::string why;
  Noting noting{summary, why};
  StatusCode status = IsTreeArchive() ? WithProgramFile([&](win::HFILE file) { return SummarizeTree(file, summary, why); })
                                      : WalkArchive(NoteEntry, &noting);
  if (problem != nullptr) *problem = why;
  return status;
}

StatusCode ListArchive(ListedEntryVisitor visitor, void* context, TreeSelection* selection) {
  Listing listing{visitor, context, selection, {}};
  if (!IsTreeArchive()) return WalkJudged(ListSingleEntry, &listing);
  return WithProgramFile([&](win::HFILE file) {
    TreeSummary summary;
    std::string problem;
    if (StatusCode status = CheckTree(file, summary, problem)) return status;
    return VisitTree(file, summary, ListTreeEntry, &listing);
  });
}

StatusCode ExtractArchive(const char* password, TreeRunReport& report, TreeSelection* selection) {
  if (!IsTreeArchive()) {
    const StatusCode status = ReportSingle(WalkJudged(ExtractEntry, const_cast<char*>(password)), report);
    if (status != Ok) report.reason = LastEntryFailure();
    return status;
  }
  return WithProgramFile([&](win::HFILE file) { return ExtractTree(file, password, report, selection); });
}

StatusCode CheckArchive(const char* password, TreeRunReport& report) {
  if (!IsTreeArchive()) return ReportSingle(WalkJudged(CheckEntry, const_cast<char*>(password)), report);
  return WithProgramFile([&](win::HFILE file) { return CheckTreeContents(file, password, report); });
}
