#pragma once
struct Sub;
void KOV_CheckBounding(Sub* sub);
void KOV_ClipFrustum(Sub* sub);
