#version 330 core
// The density image in one pass. Each cell of u_texture holds a code for
// its summed count and its own count; u_palette (256 x 1) turns a code into
// the cell's palette colour (rgb) and its density alpha (a). Under the cell
// lies the soft fill: the palette colour at alpha 85/255 wherever a sweep
// reached, filtered between neighbouring cells; the cell's own density is
// drawn over it, exactly as if the fill and the density were two blended
// images.
in vec2 v_texCoord;
in vec4 v_color;

uniform sampler2D u_texture;
uniform sampler2D u_palette;
uniform vec2 textureSize;

out vec4 fragColor;

const float kFillAlpha = 85.0 / 255.0;

int codeAt(ivec2 cell)
{
    cell = clamp(cell, ivec2(0), ivec2(textureSize) - 1);
    return int(texelFetch(u_texture, cell, 0).r * 255.0 + 0.5);
}

// The fill of one cell, straight alpha.
vec4 fillAt(ivec2 cell)
{
    int code = codeAt(cell);
    if (code == 0)
        return vec4(0.0);
    return vec4(texelFetch(u_palette, ivec2(code, 0), 0).rgb, kFillAlpha);
}

void main()
{
    vec2 p = v_texCoord * textureSize - 0.5;
    ivec2 c = ivec2(floor(p));
    vec2 f = p - floor(p);
    vec4 fill = mix(mix(fillAt(c), fillAt(c + ivec2(1, 0)), f.x),
                    mix(fillAt(c + ivec2(0, 1)), fillAt(c + ivec2(1, 1)), f.x), f.y);

    int code = codeAt(ivec2(floor(v_texCoord * textureSize)));
    vec4 density = code == 0 ? vec4(0.0) : texelFetch(u_palette, ivec2(code, 0), 0);

    float alpha = density.a + fill.a * (1.0 - density.a);
    vec3 colour = alpha > 0.0 ? (density.rgb * density.a + fill.rgb * fill.a * (1.0 - density.a)) / alpha : vec3(0.0);
    fragColor = v_color * vec4(colour, alpha);
}
