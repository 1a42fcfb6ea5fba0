# bash completion for Varkstone: varkstone-build, varkstone-recover, and an archive's own
# command line (varkstone-stub, and any archive registered by its name).
#
# bash-completion loads this file by the command's name; it is installed under each of
# the three names. An archive's name is whatever its maker chose, so no name can be
# registered for it in advance; register the ones you use, after loading this file
# (in ~/.bashrc, say; the base name covers ./report.run and any path to it):
#
#   source /usr/share/bash-completion/completions/varkstone-stub
#   complete -F _varkstone_archive report.run setup.run
#
# Completing never runs the archive: its options are listed here, not asked of it.
# Needs nothing but bash itself.

# The word being completed, and the word before it: the option whose value it may be.
# Under the default COMP_WORDBREAKS, --target=DIR arrives as three words, "--target",
# "=" and "DIR"; the option is then the one before the "=".
_varkstone_words() {
  _varkstone_cur=${COMP_WORDS[COMP_CWORD]}
  _varkstone_prev=
  ((COMP_CWORD > 0)) && _varkstone_prev=${COMP_WORDS[COMP_CWORD - 1]}
  if [[ $_varkstone_cur == '=' ]]; then
    _varkstone_cur=
  elif [[ $_varkstone_prev == '=' ]] && ((COMP_CWORD > 1)); then
    _varkstone_prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
}

# Files (kind -f) or directories (kind -d) that start with the current word.
_varkstone_paths() {
  local IFS=$'\n'
  compopt -o filenames 2>/dev/null
  COMPREPLY=($(compgen "$1" -- "$_varkstone_cur"))
}

# Options that start with the current word.
_varkstone_options() {
  COMPREPLY=($(compgen -W "$1" -- "$_varkstone_cur"))
}

_varkstone_build() {
  _varkstone_words
  case $_varkstone_prev in
    -o | --output | --stub | --password-file | --message-file) _varkstone_paths -f; return ;;
    --new-key | --sign | --key-password-file | --verify | --key) _varkstone_paths -f; return ;;
    --level) _varkstone_options "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19"; return ;;
    --compress) _varkstone_options "zlib zstd"; return ;;
    --for) _varkstone_options "linux-x86_64 linux-aarch64 windows-x86_64"; return ;;
    --name | --title | --message | --command | --installer | --cipher-kind | --key-bits | --flags | --threads) COMPREPLY=(); return ;;
    --kdf-memory | --kdf-passes) COMPREPLY=(); return ;;
  esac
  if [[ $_varkstone_cur == -* ]]; then
    _varkstone_options "-o --output --stub --for --name --follow-links --password-file --compress --no-compress --no-encrypt --cipher-kind
      --key-bits --level --threads --quiet -q --title --message --message-file --command --default-to-temp --no-overwrite-prompt
      --fixed-destination --show-contents --hide-contents --run-command --no-run-command --auto-start --flags --installer --keep
      --strong --legacy --kdf-memory --kdf-passes
      --new-key --no-key-password --sign --detached --key-password-file --verify --key
      -h --help --version"
  else
    _varkstone_paths -f  # a PATH is a file or a directory; -f offers both
  fi
}

_varkstone_recover() {
  _varkstone_words
  case $_varkstone_prev in
    --checkpoint) _varkstone_paths -f; return ;;
    --engine) _varkstone_options "portable sse2 avx2 avx512"; return ;;
    --threads | --part | --range) COMPREPLY=(); return ;;
  esac
  if [[ $_varkstone_cur == -* ]]; then
    _varkstone_options "--threads --checkpoint --part --range --engine -h --help --version"
  else
    _varkstone_paths -f
  fi
}

# An archive's own options; an archive may also name another archive to act on.
_varkstone_archive() {
  _varkstone_words
  case $_varkstone_prev in
    --target) _varkstone_paths -d; return ;;
    --password-file | --key-file) _varkstone_paths -f; return ;;
    --key) COMPREPLY=(); return ;;
  esac
  if [[ $_varkstone_cur == -* ]]; then
    _varkstone_options "--list --long --check --info --verify --target --extract --password-file --key --key-file
      --require-encryption --require-signature --yes --no-overwrite --exec --noexec --quiet --same-owner --keep -h --help --version"
  else
    _varkstone_paths -f
  fi
}

complete -F _varkstone_build varkstone-build
complete -F _varkstone_recover varkstone-recover
complete -F _varkstone_archive varkstone-stub
