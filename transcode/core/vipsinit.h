#pragma once

// Starts libvips once per process. Call it early in main (and in test mains);
// the still-image code also calls it before its first use, so a late first
// call is harmless. Returns false when libvips could not be started.
bool lumaretInitVips(const char *programName = "lumaretassist");

// The program's way: libvips is started with the given program name when it
// is first needed, before any other of its functions runs, whichever thread
// needs it first. Where libvips is loaded at start (no lazily opened media
// libraries), this starts it at once.
void lumaretInitVipsWhenLoaded(const char *programName);
