#pragma once
struct Sub;
void KOV_Lighting(Sub* sub);
void KOV_PreLight(Sub* sub);
