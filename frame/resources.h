#pragma once
// Loads the message and menu file (paths.messageFile) into `messages`.

// Returns false when the end marker is not exactly "END". A missing file raises
// 53, a file that ends before the marker 62.
bool loadResourceFile();
