// iff_properties: writes each "PROP" of a property list into the record that holds the list,
// choosing the field by the property's exact name; the value is read in the field's shape
// whatever type the file declares, and words the chunk does not hold read as 0.
// Needs: iff_model, iff_values.
#pragma once

#include <cstdint>

#include "scene/iff_model.h"

void bindSceneProperty(MemoryStream* stream, uint32_t propOffset);
void bindBackdropProperty(MemoryStream* stream, uint32_t propOffset);
void bindObjectProperty(MemoryStream* stream, uint32_t propOffset);
void bindLightProperty(MemoryStream* stream, uint32_t propOffset);
void bindCameraProperty(MemoryStream* stream, uint32_t propOffset);
void bindEmitterProperty(MemoryStream* stream, uint32_t propOffset);
void bindSurfaceProperty(MemoryStream* stream, uint32_t propOffset);

// Sets the slot's kind, then stores the property when its name is the slot's own name, its
// "_tex_image" name or its "_tex_proj" name; 1 on a match, else 0.
int bindSurfaceSlotProperty(const char* slotName, int32_t kind, MemoryStream* stream, uint32_t propOffset,
                            const char* propertyName, IffSurfaceSlot* slot);
