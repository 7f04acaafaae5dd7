vec4 effect(vec2 uv) { return vec4(texture2D(uInput, uv).rgb, 1.0); }
