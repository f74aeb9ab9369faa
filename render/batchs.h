#pragma once
struct Sub;
void KOV_RenderSub(Sub* sub);
void KOV_RenderBatch();
