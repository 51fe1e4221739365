# Sourced by the commands_*.sh end-to-end tests (after lib.sh): a first start
# on a home of its own, with the identity form filled in as a new user would.
#
#   cmds_start NAME HOME [ARGS...]   starts in 80 x 25, answers the form,
#                                    waits for the editor

cmds_start() {
  local name=$1 home=$2
  shift 2
  e2e_start "$name" 80 25 LANG=C CORVANEL_HOME="$home" -- "$@"
  e2e_wait_for "$name" "Your name"
  e2e_type "$name" "Anna Berg"
  e2e_keys "$name" Enter
  e2e_type "$name" "0a0b0c12ab343f"
  e2e_keys "$name" Enter
  e2e_wait_gone "$name" "Your name"
}

# Bytes of a file as hex, and of a printf format, for exact comparisons.
cmds_hex() { od -An -tx1 -v "$1" | tr -d ' \n'; }
cmds_hexof() { printf "$1" | od -An -tx1 -v | tr -d ' \n'; }
