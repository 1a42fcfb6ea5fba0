// The host's terminal, for the command-line front ends: is one attached, secret input and yes/no questions.
#pragma once

#include <string>

namespace host {

// Whether the process has a controlling terminal to prompt on.
bool HasTerminal();

// Whether standard error is a terminal, and how many columns wide (kDefaultColumns when
// it does not say).
inline constexpr int kDefaultColumns = 80;
bool ErrorIsTerminal();
int ErrorColumns();

// Writes prompt to the controlling terminal and reads one line there with echo off;
// the line end is not kept. False when there is no terminal or the input ended.
bool ReadSecretLine(const char* prompt, std::string& line);

enum class Answer { Yes, No, YesToAll, NoToAll, None };

// Writes question and " [y/n] " to the controlling terminal and reads the answer there,
// asking again until it is y, yes, n or no (any case). forAll offers answers for every
// question of the kind still to come as well, " [y]es, [n]o, [A]ll, [N]one ": A, a or
// all for yes to all, N or none for no to all (a lone n stays no). None when there is
// no terminal or the input ended.
Answer AskYesNo(const char* question, bool forAll = false);

// What follows the question, with or without the answers for all.
inline constexpr const char* kChoices = " [y/n] ";
inline constexpr const char* kChoicesForAll = " [y]es, [n]o, [A]ll, [N]one: ";

// The answer that line gives to AskYesNo's question; None when it gives none.
Answer ReadAnswer(std::string line, bool forAll);

}  // namespace host
