/* The opener's sections, for GNU ld (i386pe): three, not five. The code, the read-only data and the
   import tables share .text, as MSVC's /MERGE:.rdata=.text has it; then the resources and the
   relocations. Each section of an image is padded to 512 bytes in the file, and the headers of five
   sections take 1024 bytes where three take 512: that is what keeps the opener, with the second-start
   exchange inside, within 8 KiB. The loader writes the import address table through a protection of
   its own (Windows and Wine alike make those pages writable while they bind), so .text stays
   read-only and executable. The order of the import tables' parts is the one ld's own script keeps;
   the symbols named after those parts are where ld reads the import directory from when no output
   section is called .idata (relative to the image base, as the directory wants them). */
SECTIONS
{
  . = SIZEOF_HEADERS;
  . = ALIGN(__section_alignment__);
  .text  __image_base__ + ( __section_alignment__ < 0x1000 ? . : __section_alignment__ ) :
  {
    *(.text)
    *(SORT(.text$*))
    *(.text.*)
    /* None may be there (the opener has no C runtime to run them): kept, so that the link map shows
       any, and tests/images/check_link_map.cmake fails on it. */
    KEEP (*(.ctors))
    KEEP (*(.ctor))
    KEEP (*(SORT_BY_NAME(.ctors.*)))
    KEEP (*(.init_array))
    *(.rdata)
    *(SORT(.rdata$*))
    . = ALIGN(4);
    ".idata$2" = ABSOLUTE(. - __image_base__);
    KEEP (SORT(*)(.idata$2))
    KEEP (SORT(*)(.idata$3))
    /* These zeroes mark the end of the import list. */
    LONG (0); LONG (0); LONG (0); LONG (0); LONG (0);
    ".idata$4" = ABSOLUTE(. - __image_base__);
    KEEP (SORT(*)(.idata$4))
    ".idata$5" = ABSOLUTE(. - __image_base__);
    KEEP (SORT(*)(.idata$5))
    ".idata$6" = ABSOLUTE(. - __image_base__);
    KEEP (SORT(*)(.idata$6))
    KEEP (SORT(*)(.idata$7))
  }
  .rsrc BLOCK(__section_alignment__) : SUBALIGN(4)
  {
    KEEP (*(.rsrc))
    KEEP (*(.rsrc$*))
  }
  .reloc BLOCK(__section_alignment__) :
  {
    *(.reloc)
  }
  /DISCARD/ :
  {
    *(.debug$S)
    *(.debug$T)
    *(.debug$F)
    *(.drectve)
    *(.note.GNU-stack)
    *(.gnu.lto_*)
  }
}
