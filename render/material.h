#pragma once
void KOV_BindMaterial(int index);
void KOV_FreeMaterial(int index);
