#pragma once
struct Sub;
void KOV_Transform(Sub* sub);
