#version 330 core
// The density image in one pass. Each cell of u_texture holds a code for
// its summed count and its own count; u_palette (256 x 1) turns a code into
// the cell's palette colour (rgb) and its density alpha (a). Under the
// cell's density lies the soft fill, the palette colour at alpha 85/255
// wherever a sweep reached: the result is what blending the fill and then
// the density over the pane would give, in one blended quad. Two texel
// fetches a fragment keep it cheap on a software renderer.
in vec2 v_texCoord;
in vec4 v_color;

uniform sampler2D u_texture;
uniform sampler2D u_palette;
uniform vec2 textureSize;

out vec4 fragColor;

const float kFillAlpha = 85.0 / 255.0;

void main()
{
    ivec2 cell = clamp(ivec2(floor(v_texCoord * textureSize)), ivec2(0), ivec2(textureSize) - 1);
    int code = int(texelFetch(u_texture, cell, 0).r * 255.0 + 0.5);
    if (code == 0)
        discard;
    vec4 entry = texelFetch(u_palette, ivec2(code, 0), 0);
    float alpha = entry.a + kFillAlpha * (1.0 - entry.a);
    fragColor = v_color * vec4(entry.rgb, alpha);
}
