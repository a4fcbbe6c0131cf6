#pragma once
// restool's encrypt, decrypt and pack subcommands. argv[0] is the subcommand's name.
int restoolEncrypt(int argc, char** argv);
int restoolDecrypt(int argc, char** argv);
int restoolPack(int argc, char** argv);
