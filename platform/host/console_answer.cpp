// Reading a yes/no answer typed at the terminal, the same for every host.
#include <cctype>

#include "platform/host/console.h"

namespace host {

Answer ReadAnswer(std::string line, bool forAll) {
  // A capital N alone is "none" where the answers for all are offered, as in other
  // extractors' prompts; every other answer is read in any case.
  if (forAll && line == "N") return Answer::NoToAll;
  for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (line == "y" || line == "yes") return Answer::Yes;
  if (line == "n" || line == "no") return Answer::No;
  if (forAll && (line == "a" || line == "all")) return Answer::YesToAll;
  if (forAll && line == "none") return Answer::NoToAll;
  return Answer::None;
}

}  // namespace host
