#pragma once
// `restool generate --manifest FILE --out DIR [--jobs N] [--force] [--only GLOB]`: makes every
// file of the manifest under DIR. Items whose recipe, whose referenced pictures and whose tool
// binary are unchanged since the last run (recorded in DIR/.restool-state) and whose files exist
// are skipped; the rest are made in parallel.
int restoolGenerate(int argc, char** argv);
