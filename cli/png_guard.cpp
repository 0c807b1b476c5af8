/*
 * Records libpng's error message for RunPng and jumps back; warnings are ignored.
 */
#include "cli/png_guard.h"

void PngErrorFunction(png_structp Png, png_const_charp Message) {
  static_cast<TPngErrors*>(png_get_error_ptr(Png))->Message = Message;
  png_longjmp(Png, 1);
}

void PngWarningFunction(png_structp, png_const_charp) {}
