#pragma once

// Starts libvips once per process. Call it early in main (and in test mains);
// the still-image code also calls it before its first use, so a late first
// call is harmless. Returns false when libvips could not be started.
bool lumaretInitVips(const char *programName = "lumaretassist");
