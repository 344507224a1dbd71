# Turns formatted terminal text into plain text: each character struck over
# by another (a bullet drawn as "+", backspace, "o") keeps only the last.
#   cmake -DIN=... -DOUT=... -P plain_text.cmake
file(READ "${IN}" text)
string(ASCII 8 backspace)
string(REGEX REPLACE "[^\n]${backspace}" "" text "${text}")
file(WRITE "${OUT}" "${text}")
