// loading_image: the "loading.png" picture (found in any letter case) near the bottom-right corner
// while a demo loads.
#pragma once

// Shows the picture (when the file exists) and renders a frame; 0.
int showLoadingImage();

// Removes the picture; the texture stays cached; 0.
int hideLoadingImage();

// Moves the picture `pixels` left of its home position and renders a frame; 0.
int shiftLoadingImage(int pixels);

// Top-left corner of a w x h picture whose bottom-right corner sits 5 % of the screen
// W x H from the screen's bottom-right corner.
void loadingImageHome(unsigned screenW, unsigned screenH, unsigned w, unsigned h, int* x, int* y);
