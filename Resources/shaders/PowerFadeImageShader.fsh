#version 330 core
// The fading captures of the power view. The image is the size of the
// window's framebuffer, so this fragment's pixel is its texel. A written
// texel (alpha 1) holds in its three colour bytes the stamp of the newest
// capture over it: the fade clock, relative to the image's epoch, when that
// capture began to fade, in 1/65536 units. Its opacity now is
// 1 - (u_clock - stamp); a faded pixel is left out.
uniform sampler2D u_image;
uniform vec4 u_color;
uniform float u_clock;

out vec4 fragColor;

void main()
{
    vec4 texel = texelFetch(u_image, ivec2(gl_FragCoord.xy), 0);
    if (texel.a < 0.5)
        discard;
    vec3 bytes = floor(texel.rgb * 255.0 + 0.5);
    float stamp = dot(bytes, vec3(1.0, 256.0, 65536.0)) / 65536.0;
    float alpha = min(1.0 - (u_clock - stamp), 1.0);
    if (alpha <= 0.0)
        discard;
    fragColor = vec4(u_color.rgb, alpha);
}
